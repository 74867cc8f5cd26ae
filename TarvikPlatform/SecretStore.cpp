/*
 * Holds what the stores share and picks one for this machine. Writes enter through set, which
 * turns an empty value into a removal, so the store override is never handed one.
 */
#include "TarvikPlatform/SecretStore.hpp"

#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/SecretServiceStore.hpp"

#include <cstdlib>

namespace tarvik {

// The base class is initialised first, so the message is built from the parameters before the
// members move out of them.
SecretStoreError::SecretStoreError(std::string operation, std::string service, std::string account, std::string reason)
    : std::runtime_error("Could not " + operation + " the secret “" + account + "” of “" + service + "”: " + reason +
                         "."),
      operation(std::move(operation)),
      service(std::move(service)),
      account(std::move(account)),
      reason(std::move(reason))
{}

void SecretStore::set(std::string_view service, std::string_view account, std::string_view value)
{
    if (value.empty())
        remove(service, account);
    else
        store(service, account, value);
}

bool SecretStore::contains(std::string_view service, std::string_view account)
{
    return get(service, account).has_value();
}

MachineSecretStore makeSecretStore(std::chrono::milliseconds answerWithin)
{
    const auto file = [] { return std::make_unique<FileSecretStore>(folders::appFolder() / "secrets.json"); };
    const char* choice = std::getenv("TARVIK_SECRETS");
    // Tested before the bus is asked, so choosing the file costs no wait, and noKeyring stays
    // false because no keyring was looked for.
    if (choice != nullptr && std::string_view(choice) == "file")
        return {file(), false};
    if (!SecretServiceStore::answers(answerWithin))
        return {file(), true};
    return {std::make_unique<SecretServiceStore>(), false};
}

} // namespace tarvik
