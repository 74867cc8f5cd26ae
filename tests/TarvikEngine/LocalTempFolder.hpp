/*
 * Creates a directory in its constructor, hands out paths and files inside it, and deletes the
 * tree in its destructor, so cleanup follows the object's scope.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class LocalTempFolder {
public:
    LocalTempFolder()
    {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-engine-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~LocalTempFolder()
    {
        std::error_code ignored;
        // The error_code overload reports failure without throwing from a destructor.
        std::filesystem::remove_all(m_path, ignored);
    }
    // With a copy, two destructors would remove the same folder.
    LocalTempFolder(const LocalTempFolder&) = delete;
    LocalTempFolder& operator=(const LocalTempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    std::filesystem::path write(const std::string& relative, std::string_view contents) const
    {
        auto file = m_path / relative;
        // Opening a stream does not create missing parent folders.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }

private:
    std::filesystem::path m_path;
};
