#pragma once

#include "TarvikViews/LoadedImage.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

namespace tarvik {

// Pictures decoded from files and kept while their file stays as it was. Each request looks at the
// file's modification time and size only; a file that changed is read and decoded again, so a
// replaced picture shows at once, and a file that is gone gives none.
class PictureFiles {
public:
    // The picture in `file`; none when the file is missing or does not decode as a picture.
    std::optional<views::LoadedImage> picture(const std::filesystem::path& file) const;

    // The one the application's views share.
    static const PictureFiles& shared();

private:
    struct Kept {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        // None for a file that did not decode, so it is not decoded again until it changes.
        std::optional<views::LoadedImage> picture;
    };

    mutable std::mutex m_mutex;
    mutable std::map<std::filesystem::path, Kept> m_kept;
};

} // namespace tarvik
