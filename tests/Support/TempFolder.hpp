#pragma once

#include <filesystem>
#include <string_view>

namespace tarvik::testing {

// A fresh, empty folder under the system's temporary directory, removed with everything in it
// when the object goes away.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view relative) const { return m_path / relative; }

    // Writes `contents` to the file at `relative`, creating the folders on the way.
    std::filesystem::path write(std::string_view relative, std::string_view contents) const;
    // The whole contents of the file at `relative` (an absolute path works too).
    std::string read(const std::filesystem::path& relative) const;

private:
    std::filesystem::path m_path;
};

} // namespace tarvik::testing
