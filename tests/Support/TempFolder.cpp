/*
 * Creates a uniquely named folder for a test, writes and reads files below it, and deletes the
 * whole tree when the object goes. Writing and reading throw on failure, while the clean-up
 * ignores errors, since a destructor must not throw.
 */
#include "TempFolder.hpp" // the support library sees its own folder only through this path

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tarvik::testing {

TempFolder::TempFolder()
{
    // mkdtemp replaces the six X's in this very string, so afterwards it holds the real folder
    // name.
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // A test may have taken permissions away; give them back so that everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Permissions are added before the iterator's increment steps into the folder, which would
        // fail without them. Links are left out because changing permissions follows them,
        // possibly to a folder outside this one.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    // The iteration visits only what lies below m_path, so the folder itself is handled here.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempFolder::write(std::string_view relative, std::string_view contents) const
{
    std::filesystem::path file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out)
        throw std::runtime_error("could not write " + file.string());
    return file;
}

std::string TempFolder::read(const std::filesystem::path& relative) const
{
    std::ifstream in(m_path / relative, std::ios::binary);
    if (!in)
        throw std::runtime_error("could not read " + (m_path / relative).string());
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

} // namespace tarvik::testing
