#pragma once

#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/Views.hpp"

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <string>

namespace tarvik::testing {

// Renders `view` on white at `scale`, and keeps the PNG beside the test binary for a look by eye.
inline QImage renderOnWhite(views::View view, views::Size size, double scale, const std::string& name = {})
{
    views::ImageHost host(views::View(views::Color::white).overlay(std::move(view)), size, scale);
    QImage image = host.render();
    if (!name.empty())
        image.save(QString::fromStdString(renderPath(name, scale)));
    return image;
}

inline bool near(QColor c, views::Color expected, int tolerance = 24)
{
    auto channel = [](double v) { return int(v * 255 + 0.5); };
    return std::abs(c.red() - channel(expected.r)) <= tolerance &&
           std::abs(c.green() - channel(expected.g)) <= tolerance &&
           std::abs(c.blue() - channel(expected.b)) <= tolerance;
}

} // namespace tarvik::testing
