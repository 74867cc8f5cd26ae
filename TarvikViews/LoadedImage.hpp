#pragma once

#include "TarvikViews/View.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QImage;

namespace tarvik::views {

// A decoded image held in memory, `scale` pixels to the point.
class LoadedImage {
public:
    LoadedImage(std::shared_ptr<const QImage> image, double scale);
    // The image in `file`; nothing when the file is missing or does not decode as an image.
    static std::optional<LoadedImage> fromFile(const std::filesystem::path& file, double scale = 1);
    // The image encoded in `bytes`; nothing when they do not decode as an image.
    static std::optional<LoadedImage> fromData(std::string_view bytes, double scale = 1);
    // Its size in points.
    Size size() const;
    // The image at its own size, or (`resizable`) taking the size it is offered.
    View view(bool resizable = false) const;
    friend bool operator==(const LoadedImage&, const LoadedImage&) = default;
    friend void rememberImage(const std::string& url, const LoadedImage& image);

private:
    std::shared_ptr<const QImage> m_image;
    double m_scale;
};

} // namespace tarvik::views
