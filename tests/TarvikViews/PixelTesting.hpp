#pragma once

#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QColor>
#include <QImage>
#include <QPainter>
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

// `image` as it looks laid on a white page: a render without a background is transparent, and its
// text is ink only in its alpha.
inline QImage onWhite(const QImage& image)
{
    QImage page(image.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(0, 0, image);
    return page;
}

// Pixels that differ clearly from the top-left one, below which a picture counts as blank.
inline constexpr int blankPictureInk = 50;

// Writes what `host` shows at scale 2 as the render `name`. A render kept for a look must show
// what the tree holds, so the test fails when the picture is blank, or when none of the texts laid
// out inside the picture left ink where it stands (some may lie under a sheet or an overlay, not
// all of them).
inline void writeRender(views::TestHost& host, const std::string& name)
{
    const views::Rect bounds{0, 0, host.size().width, host.size().height};
    std::vector<views::Element> texts;
    for (views::Element& element : host.findAll(views::kind("Text"))) {
        const std::optional<std::string> shown = element.text();
        if (shown && shown->find_first_not_of(" \t\n") != std::string::npos)
            texts.push_back(element);
    }
    const double previousScale = host.scale();
    host.setScale(2);
    const QImage image = host.render();
    host.setScale(previousScale);
    EXPECT_TRUE(image.save(QString::fromStdString(renderPath(name)), "PNG")) << name;
    const QImage seen = onWhite(image);
    EXPECT_GT(inkWithin(seen, bounds, 2), blankPictureInk) << name << " is blank";

    int inside = 0, drawn = 0;
    std::string undrawn;
    for (const views::Element& element : texts) {
        const views::Rect frame = element.frame();
        if (frame.width < 1 || frame.height < 1 || frame.x < 0 || frame.y < 0 || frame.maxX() > bounds.width ||
            frame.maxY() > bounds.height)
            continue;
        ++inside;
        if (inkWithin(seen, frame, 2) > 0)
            ++drawn;
        else
            undrawn += " \"" + element.text().value_or("") + "\" at " + std::to_string(frame.x) + "," +
                       std::to_string(frame.y) + " " + std::to_string(frame.width) + "x" + std::to_string(frame.height);
    }
    EXPECT_TRUE(inside == 0 || drawn > 0) << name << ": none of its " << inside << " texts was drawn:" << undrawn;
}

// Writes what `host` shows at its own scale as the render `name`, failing on a blank picture.
inline void writeRender(views::ImageHost& host, const std::string& name)
{
    const QImage image = host.render();
    EXPECT_TRUE(image.save(QString::fromStdString(renderPath(name, host.scale())), "PNG")) << name;
    EXPECT_GT(inkWithin(onWhite(image), {0, 0, host.size().width, host.size().height}, host.scale()), blankPictureInk)
        << name << " is blank";
}

} // namespace tarvik::testing
