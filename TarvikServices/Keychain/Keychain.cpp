/*
 * Keeps text secrets in one process-wide store and takes their values out of outgoing text. The
 * store is chosen once, either ahead of time on a worker or by the first operation that needs it,
 * and one mutex guards the store, the pending choice and the keyring flag. Values read or written
 * are also remembered under a second mutex, which is what the redaction works from. Store
 * exceptions in the item operations become "nothing" or false.
 */
#include "TarvikServices/Keychain/Keychain.hpp"

#include "TarvikPlatform/SecretStore.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UserDefaults.hpp"

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace {

std::mutex keychainStoreMutex;
std::shared_ptr<tarvik::SecretStore> keychainStore;
bool keychainNoKeyring = false;
// The machine's store being chosen by `prepare`, until an operation takes it.
std::shared_future<std::shared_ptr<tarvik::MachineSecretStore>> keychainChoice;

std::shared_ptr<tarvik::MachineSecretStore> chooseKeychainStore(
    std::chrono::milliseconds answerWithin = tarvik::secretServiceAnswerWithin)
{
    return std::make_shared<tarvik::MachineSecretStore>(tarvik::makeSecretStore(answerWithin));
}

// Every secret value read or kept in this process, for taking it out of outside text again. Short
// values would match ordinary words, and no key or token is that short.
std::mutex keychainSeenMutex;
std::set<std::string> keychainSeen;
constexpr std::size_t keychainShortestSecret = 12;
constexpr std::string_view keychainRedaction = "[redacted]";

// The set only grows: a value stays known after its item is removed or replaced, so it is still
// redacted.
void keychainRemember(const std::string& value)
{
    if (value.size() < keychainShortestSecret)
        return;
    std::lock_guard lock(keychainSeenMutex);
    keychainSeen.insert(value);
}

std::shared_ptr<tarvik::SecretStore> currentKeychainStore()
{
    std::shared_future<std::shared_ptr<tarvik::MachineSecretStore>> choice;
    {
        std::lock_guard lock(keychainStoreMutex);
        if (keychainStore)
            return keychainStore;
        choice = keychainChoice;
    }
    // Waited for outside the lock, so a store put in meanwhile is not held up.
    const auto chosen = choice.valid() ? choice.get() : chooseKeychainStore();
    std::lock_guard lock(keychainStoreMutex);
    // Checked again, because another thread may have installed a store during the wait; that one
    // wins and this choice is dropped. Waiting threads share one result, so its store may be moved
    // out only under the lock.
    if (!keychainStore && chosen->store) {
        keychainStore = std::move(chosen->store);
        keychainNoKeyring = chosen->noKeyring;
        keychainChoice = {};
    }
    return keychainStore;
}

} // namespace

void TarvikKeychain::prepare(std::chrono::milliseconds answerWithin)
{
    std::lock_guard lock(keychainStoreMutex);
    // Keeping the future is what lets this return at once: the last future of a std::async task
    // blocks in its destructor until the task ends. While a choice is pending or a store is set,
    // further calls do nothing.
    if (!keychainStore && !keychainChoice.valid())
        keychainChoice = std::async(std::launch::async, chooseKeychainStore, answerWithin).share();
}

bool TarvikKeychain::noKeyring()
{
    // Called for its effect: the flag is settled only once a store has been chosen.
    currentKeychainStore();
    std::lock_guard lock(keychainStoreMutex);
    return keychainNoKeyring;
}

std::optional<std::string> TarvikKeychain::get(std::string_view account)
{
    try {
        auto stored = currentKeychainStore()->get(service, account);
        if (!stored || !tarvik::text::isValidUtf8(*stored))
            return std::nullopt;
        // Remembered before the caller gets it, so the value can be redacted from its first use
        // on.
        keychainRemember(*stored);
        return stored;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool TarvikKeychain::holds(std::string_view account)
{
    try {
        return currentKeychainStore()->contains(service, account);
    } catch (const std::exception&) {
        return false;
    }
}

bool TarvikKeychain::set(const std::optional<std::string>& value, std::string_view account)
{
    if (!value || value->empty()) {
        remove(account);
        return true;
    }
    // Comes before the write, so a value the store refuses is redacted too.
    keychainRemember(*value);
    try {
        currentKeychainStore()->set(service, account, *value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TarvikKeychain::remove(std::string_view account)
{
    try {
        currentKeychainStore()->remove(service, account);
    } catch (const std::exception&) {}
}

std::string TarvikKeychain::withoutStoredSecrets(std::string text)
{
    std::lock_guard lock(keychainSeenMutex);
    // Longest first, so that a secret holding another goes whole.
    std::vector<const std::string*> longestFirst;
    for (const std::string& secret : keychainSeen)
        longestFirst.push_back(&secret);
    // With "abcdefghijkl" and "abcdefghijklmnop" both known, replacing the shorter first would
    // leave "mnop" in the text. The pointers stay valid because the lock keeps the set unchanged.
    std::ranges::stable_sort(longestFirst, std::greater<>(), [](const std::string* secret) { return secret->size(); });
    for (const std::string* secret : longestFirst) {
        for (auto at = text.find(*secret); at != std::string::npos;
             at = text.find(*secret, at + keychainRedaction.size()))
            text.replace(at, secret->size(), keychainRedaction);
    }
    return text;
}

std::future<std::optional<std::string>> TarvikKeychain::value(std::string account)
{
    // The worker owns its copy of the account name. The caller must keep the future, as dropping
    // it waits for the worker.
    return std::async(std::launch::async, [account = std::move(account)] { return get(account); });
}

void TarvikKeychain::migrateFromDefaults(std::string_view key, std::string_view account)
{
    auto defaults = tarvik::UserDefaults::standard();
    auto text = defaults->string(key);
    if (!text || text->empty())
        return;
    // Only an account that reads as nothing takes the old text.
    if (!get(account))
        set(*text, account);
    defaults->remove(key);
}

void TarvikKeychain::useStore(std::shared_ptr<tarvik::SecretStore> store)
{
    // A null store makes the next operation choose one again.
    std::lock_guard lock(keychainStoreMutex);
    keychainStore = std::move(store);
    keychainNoKeyring = false;
}

std::shared_ptr<tarvik::SecretStore> TarvikKeychain::store()
{
    // Exceptions from the store's own operations reach the caller here, unlike with the wrappers
    // above.
    return currentKeychainStore();
}
