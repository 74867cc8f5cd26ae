/*
 * Keeps secrets in a JSON file that is read anew on every call and rewritten whole on every
 * change. Saving and removing share one read, edit and write sequence under the mutex, so threads
 * using the same store do not lose each other's changes. Failures leave as SecretStoreError,
 * naming the operation, service and account.
 */
#include "TarvikPlatform/FileSecretStore.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/KeepAside.hpp"

namespace tarvik {
namespace {

constexpr auto kOwnerOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// With unreadable set, items stays an empty object, so lookups find nothing and a save starts
// afresh.
struct Contents {
    json::Value items = json::Value::object();
    bool unreadable = false;
};

// Reads the file; one that is missing is empty, one that is not a JSON object of objects is
// empty and marked unreadable. Only a failure to read the bytes at all is thrown.
Contents readContents(const std::filesystem::path& file)
{
    Contents contents;
    std::optional<std::string> text = readFileIfPresent(file);
    if (!text)
        return contents;
    try {
        json::Value parsed = json::parse(*text);
        // One misfit condemns the whole file: {"a": {}, "b": 3} counts as unreadable, because b is
        // not an object.
        bool fits = parsed.is_object();
        for (const auto& [service, accounts] : parsed.items())
            fits = fits && accounts.is_object();
        if (fits)
            contents.items = std::move(parsed);
        else
            contents.unreadable = true;
    } catch (const json::DecodeError&) {
        contents.unreadable = true;
    }
    return contents;
}

} // namespace

FileSecretStore::FileSecretStore(std::filesystem::path file) : m_file(std::move(file))
{}

std::optional<std::string> FileSecretStore::get(std::string_view service, std::string_view account)
{
    std::lock_guard lock(m_mutex);
    Contents contents;
    try {
        contents = readContents(m_file);
    } catch (const std::exception& error) {
        throw SecretStoreError("read", std::string(service), std::string(account), error.what());
    }
    auto accounts = contents.items.find(service);
    if (accounts == contents.items.end())
        return std::nullopt;
    auto value = accounts->find(account);
    // A value that is not a string counts as absent, not as an error.
    if (value == accounts->end() || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

void FileSecretStore::remove(std::string_view service, std::string_view account)
{
    change("remove", service, account, nullptr);
}

void FileSecretStore::store(std::string_view service, std::string_view account, std::string_view value)
{
    // A copy, so that change gets a pointer to a std::string; it outlives the call.
    std::string text(value);
    change("save", service, account, &text);
}

// A null value means remove; otherwise the value is set, creating the service's object if needed.
void FileSecretStore::change(std::string_view operation, std::string_view service, std::string_view account,
                             const std::string* value)
{
    std::lock_guard lock(m_mutex);
    try {
        Contents contents = readContents(m_file);
        json::Value& items = contents.items;
        if (value) {
            items[std::string(service)][std::string(account)] = *value;
        } else {
            auto accounts = items.find(service);
            // Nothing to remove, so nothing is written. An unreadable file also ends here, since
            // its items are empty: a removal leaves it in place.
            if (accounts == items.end() || !accounts->contains(account))
                return;
            accounts->erase(std::string(account));
            // A service without accounts is dropped, so that no empty objects pile up in the file.
            if (accounts->empty())
                items.erase(std::string(service));
        }
        std::error_code failure;
        // The folder must exist before the file can be written, and on a first save it may not.
        folders::createPrivately(m_file.parent_path(), failure);
        if (failure)
            throw FileError("write", m_file, failure);
        // Must come before the write, which would otherwise replace the only copy of the
        // unreadable bytes.
        if (contents.unreadable)
            keepAside(m_file);
        writeAtomically(m_file, json::dumpPretty(items), {.permissions = kOwnerOnly});
    } catch (const std::exception& error) {
        // The reasons come from files and folders, never from the value.
        throw SecretStoreError(std::string(operation), std::string(service), std::string(account), error.what());
    }
}

} // namespace tarvik
