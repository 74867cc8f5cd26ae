#include "TarvikMacApp/Library/MacLibraryStore.hpp"

#include "TarvikPlatform/AccountFile.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"

#include <nlohmann/json.hpp>

#include <system_error>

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
        const auto text = tarvik::readFileIfPresent(from);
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
