/*
 * Returns a kept decoding result while the file's time and size match, and otherwise decodes again
 * and replaces it, with one mutex guarding the map.
 */
#include "TarvikMacApp/AgentArt/PictureFiles.hpp"

namespace fs = std::filesystem;

namespace tarvik {

std::optional<views::LoadedImage> PictureFiles::picture(const fs::path& file) const
{
    std::error_code error;
    // Time and size are read before decoding, so if the file changes in between, the kept values
    // are the older ones and the next request decodes it again.
    const fs::file_time_type modified = fs::last_write_time(file, error);
    const std::uintmax_t size = error ? 0 : fs::file_size(file, error);
    if (error) {
        std::lock_guard lock(m_mutex);
        m_kept.erase(file);
        return std::nullopt;
    }
    {
        std::lock_guard lock(m_mutex);
        if (const auto kept = m_kept.find(file);
            kept != m_kept.end() && kept->second.modified == modified && kept->second.size == size)
            return kept->second.picture;
    }
    // Decoded outside the lock: other pictures are not held up by a large one.
    std::optional<views::LoadedImage> decoded = views::LoadedImage::fromFile(file);
    std::lock_guard lock(m_mutex);
    m_kept.insert_or_assign(file, Kept{modified, size, decoded});
    return decoded;
}

const PictureFiles& PictureFiles::shared()
{
    static const PictureFiles files;
    return files;
}

} // namespace tarvik
