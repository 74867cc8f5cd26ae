#pragma once

#include "TarvikViews/LoadedImage.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace tarvik::views {

// Where loading an image stands: not loaded yet (or no address), loaded, or failed.
struct AsyncImagePhase {
    enum class Kind { empty, success, failure };
    Kind kind = Kind::empty;
    std::optional<LoadedImage> image = std::nullopt;
};

// Bounds on a picture from outside data: the bytes of its file and the pixels it decodes to. A
// picture past either fails to load.
struct AsyncImageLimits {
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
    std::int64_t maxPixels = std::numeric_limits<std::int64_t>::max();
};

// An image loaded from `url` off the main thread, shown as `content` makes it of each phase. Loaded
// images are kept in a cache that all async images share, so an address loads once.
View AsyncImage(std::optional<std::string> url, double scale, std::function<View(const AsyncImagePhase&)> content);
// The same within `limits`; a cached picture past them shows as failed.
View AsyncImage(std::optional<std::string> url, double scale, AsyncImageLimits limits,
                std::function<View(const AsyncImagePhase&)> content);
// The loaded image as `content` makes it, and `placeholder` while it loads or when it fails.
View AsyncImage(std::optional<std::string> url, double scale, std::function<View(const LoadedImage&)> content,
                std::function<View()> placeholder);
// The loaded image at its own size over a grey placeholder.
View AsyncImage(std::optional<std::string> url, double scale = 1);
// Makes `image` what every async image of `url` shows at once, without loading: for a picture the
// application has already read itself, such as a file the person picked, whose address the loader
// would not fetch. It replaces whatever that address showed before.
void rememberImage(const std::string& url, const LoadedImage& image);

} // namespace tarvik::views
