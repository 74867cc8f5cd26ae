#pragma once

#include <QColor>
#include <QImage>

namespace tarvik::testing {

// The colour of a rendered image at a point given in the view's own coordinates.
inline QColor pixelAt(const QImage& image, double x, double y, double scale)
{
    return image.pixelColor(int(x * scale), int(y * scale));
}

} // namespace tarvik::testing
