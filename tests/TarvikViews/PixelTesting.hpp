#pragma once

#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tarvik::testing {

// The colour of a rendered image at a point given in the view's own coordinates.
inline QColor pixelAt(const QImage& image, double x, double y, double scale)
{
    return image.pixelColor(int(x * scale), int(y * scale));
}

// Writes a picture `width` by `height` pixels in one colour as `file` (the format follows the
// extension), making its folder first.
inline void writePicture(const std::filesystem::path& file, int width, int height, QColor color = Qt::darkCyan)
{
    std::filesystem::create_directories(file.parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()))) << file;
}

// Where a render named `name` at `scale` is kept for a look by eye: build/tests/renders, beside the
// test programs.
inline std::string renderPath(const std::string& name, double scale = 2)
{
    std::filesystem::create_directories("renders");
    return "renders/" + name + "@" + std::to_string(int(scale)) + "x.png";
}

// Writes what `host` shows at scale 2 as the render `name`.
inline void writeRender(views::TestHost& host, const std::string& name)
{
    EXPECT_TRUE(host.writePng(renderPath(name), 2)) << name;
}

// Writes what `host` shows at its own scale as the render `name`.
inline void writeRender(views::ImageHost& host, const std::string& name)
{
    EXPECT_TRUE(host.writePng(renderPath(name, host.scale()))) << name;
}

} // namespace tarvik::testing
