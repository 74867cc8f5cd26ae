#include "TarvikMacApp/Library/MacLibraryStore.hpp"

#include "TarvikPlatform/AccountFile.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <system_error>

namespace {

// A library file's text. A regular file is mapped from the page cache rather than copied: a large
// library is then parsed where it lies, without first filling 20 MB of fresh memory, which costs
// more at start than parsing. Saves rename a new file over the old one, so a mapped file never
// changes while it is read.
class LibraryFileText {
public:
    // Throws FileError when the file is there but cannot be read.
    explicit LibraryFileText(const std::filesystem::path& path)
    {
        const tarvik::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        if (file && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            m_mappedSize = static_cast<std::size_t>(info.st_size);
            m_mapping = ::mmap(nullptr, m_mappedSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.get(), 0);
            if (m_mapping != MAP_FAILED)
                return;
        }
        // Missing, empty, special and unmappable files are read the ordinary way, which also says
        // why one cannot be read.
        m_read = tarvik::readFileIfPresent(path);
    }
    ~LibraryFileText()
    {
        if (m_mapping != MAP_FAILED)
            ::munmap(m_mapping, m_mappedSize);
    }
    LibraryFileText(const LibraryFileText&) = delete;
    LibraryFileText& operator=(const LibraryFileText&) = delete;

    // Nothing when the file is missing.
    std::optional<std::string_view> text() const
    {
        if (m_mapping != MAP_FAILED)
            return std::string_view(static_cast<const char*>(m_mapping), m_mappedSize);
        return m_read;
    }

private:
    void* m_mapping = MAP_FAILED;
    std::size_t m_mappedSize = 0;
    std::optional<std::string> m_read;
};

} // namespace

std::filesystem::path TarvikMacLibraryStore::url()
{
    return tarvik::folders::appFolder() / "library.json";
}

std::filesystem::path TarvikMacLibraryStore::url(std::optional<std::string_view> account)
{
    if (account && account->empty())
        account.reset();
    return url().parent_path() / tarvik::accountFileName("library", account);
}

TarvikMacLibraryStore::Reading TarvikMacLibraryStore::read(const std::filesystem::path& from)
{
    Reading reading;
    try {
        const LibraryFileText file(from);
        const auto text = file.text();
        if (!text)
            return reading;
        reading.library = TarvikMacLibrary::read(*text, tarvik::SystemClock::shared().now(), &reading.losses);
    } catch (const tarvik::FileError&) {
        reading.unreadable = true;
    } catch (const tarvik::json::DecodeError&) {
        reading.unreadable = true;
    }
    reading.emptyChatsDropped = reading.library.dropEmptyChats();
    return reading;
}

std::string TarvikMacLibraryStore::encode(const TarvikMacLibrary& library)
{
    // nlohmann::json keeps object keys in a sorted map, so converting sorts every level.
    const nlohmann::json sorted = tarvik::json::encode(library);
    return sorted.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void TarvikMacLibraryStore::save(const TarvikMacLibrary& library, const std::filesystem::path& to)
{
    std::error_code ignored;
    std::filesystem::create_directories(to.parent_path(), ignored);
    tarvik::AtomicWriteOptions options;
    options.temporaryName = ".library-" + tarvik::Uuid::random().string() + ".tmp";
    tarvik::writeAtomically(to, encode(library), options);
}
