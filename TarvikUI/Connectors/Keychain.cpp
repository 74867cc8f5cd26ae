/*
 * Keeps secrets under account names in one process-wide store that is made at first use and shared
 * behind a mutex. Reads, writes and removals go through currentKeychainStore and turn its standard
 * exceptions into an absent value or no change; only store() lets a failed creation reach its
 * caller.
 */
#include "TarvikUI/Connectors/Keychain.hpp"

#include "TarvikPlatform/SecretStore.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UserDefaults.hpp"

#include <mutex>

namespace {

std::mutex keychainStoreMutex;
std::shared_ptr<tarvik::SecretStore> keychainStore;

// The caller gets its own shared pointer, so the slow store call runs without the lock and a store
// replaced meanwhile stays alive. A failed creation leaves the shared pointer empty, and the next
// call tries again.
std::shared_ptr<tarvik::SecretStore> currentKeychainStore()
{
    std::lock_guard lock(keychainStoreMutex);
    if (!keychainStore) {
        try {
            keychainStore = tarvik::makeSecretStore();
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    return keychainStore;
}

} // namespace

std::optional<std::string> TarvikKeychain::get(std::string_view account)
{
    auto store = currentKeychainStore();
    if (!store)
        return std::nullopt;
    try {
        auto stored = store->get(service, account);
        // Bytes that are not valid UTF-8 read as absent, so callers can treat what they get as
        // text.
        if (!stored || !tarvik::text::isValidUtf8(*stored))
            return std::nullopt;
        return stored;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void TarvikKeychain::set(const std::optional<std::string>& value, std::string_view account)
{
    // An absent or empty value means removal, so no empty secret is written.
    if (!value || value->empty()) {
        remove(account);
        return;
    }
    auto store = currentKeychainStore();
    if (!store)
        return;
    try {
        store->set(service, account, *value);
    } catch (const std::exception&) {
        // A refused write leaves the account reading as absent, which every caller handles.
    }
}

void TarvikKeychain::remove(std::string_view account)
{
    auto store = currentKeychainStore();
    if (!store)
        return;
    try {
        store->remove(service, account);
    } catch (const std::exception&) {}
}

std::future<std::optional<std::string>> TarvikKeychain::value(std::string account)
{
    // The future comes from std::async, so destroying it unread still waits for the read to end.
    return std::async(std::launch::async, [account = std::move(account)] { return get(account); });
}

void TarvikKeychain::migrateFromDefaults(std::string_view key, std::string_view account)
{
    auto defaults = tarvik::UserDefaults::standard();
    auto text = defaults->string(key);
    if (!text || text->empty())
        return;
    // A secret already in the store wins over the one from the defaults.
    if (!get(account))
        set(*text, account);
    defaults->remove(key);
}

void TarvikKeychain::useStore(std::shared_ptr<tarvik::SecretStore> store)
{
    std::lock_guard lock(keychainStoreMutex);
    // A null store is accepted: the next use then makes the platform's store again.
    keychainStore = std::move(store);
}

std::shared_ptr<tarvik::SecretStore> TarvikKeychain::store()
{
    std::lock_guard lock(keychainStoreMutex);
    if (!keychainStore)
        keychainStore = tarvik::makeSecretStore();
    return keychainStore;
}
