#pragma once

#include "TarvikViews/View.hpp"

#include <memory>

class QImage;

namespace tarvik::views {

// A decoded image held in memory, `scale` pixels to the point.
class LoadedImage {
public:
    LoadedImage(std::shared_ptr<const QImage> image, double scale);
    // Its size in points.
    Size size() const;
    // The image at its own size, or (`resizable`) taking the size it is offered.
    View view(bool resizable = false) const;
    friend bool operator==(const LoadedImage&, const LoadedImage&) = default;

private:
    std::shared_ptr<const QImage> m_image;
    double m_scale;
};

} // namespace tarvik::views
