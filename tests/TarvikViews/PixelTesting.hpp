#pragma once

#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::testing {

// The colour of a rendered image at a point given in the view's own coordinates.
inline QColor pixelAt(const QImage& image, double x, double y, double scale)
{
    return image.pixelColor(int(x * scale), int(y * scale));
}

// How many pixels inside `frame` (in points) differ clearly from the one at its top-left corner:
// none where nothing was drawn, as on a blank picture.
inline int inkWithin(const QImage& image, views::Rect frame, double scale)
{
    const int left = std::max(0, int(frame.x * scale)), top = std::max(0, int(frame.y * scale));
    const int right = std::min(image.width(), int(frame.maxX() * scale));
    const int bottom = std::min(image.height(), int(frame.maxY() * scale));
    if (left >= right || top >= bottom)
        return 0;
    const QColor corner = image.pixelColor(left, top);
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (std::abs(colour.red() - corner.red()) + std::abs(colour.green() - corner.green()) +
                    std::abs(colour.blue() - corner.blue()) >
                60)
                ++count;
        }
    return count;
}

// Each text is drawn where the layout put it (at scale 2): there is ink inside its frame. The
// texts are found before drawing and their frames read after it, so work that lands while the
// host updates cannot move them between the picture and the frames.
inline void expectTextsDrawn(views::TestHost& host, const std::vector<std::string>& texts)
{
    std::vector<views::Element> found;
    for (const std::string& text : texts)
        found.push_back(host.find(views::text(text)));
    const double previousScale = host.scale();
    host.setScale(2);
    const QImage image = host.render();
    host.setScale(previousScale);
    for (std::size_t index = 0; index < texts.size(); ++index)
        EXPECT_GT(inkWithin(image, found[index].frame(), 2), 10) << texts[index];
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
