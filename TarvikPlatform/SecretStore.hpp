#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvik {

// A secrets store operation that failed. It names the item, never its value.
class SecretStoreError : public std::runtime_error {
public:
    SecretStoreError(std::string operation, std::string service, std::string account, std::string reason);

    std::string operation; // "read", "save", "remove"
    std::string service;
    std::string account;
    std::string reason;
};

// Text secrets addressed by (service, account), kept where the system keeps secrets. Nothing here
// logs or prints a value.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // nullopt when no secret is stored under the pair.
    virtual std::optional<std::string> get(std::string_view service, std::string_view account) = 0;
    // Whether a secret is stored under the pair. Stores that can tell without reading the value
    // out do so, so that asking never brings the secret into this process.
    virtual bool contains(std::string_view service, std::string_view account);
    // Stores or replaces the secret; an empty value removes it instead.
    void set(std::string_view service, std::string_view account, std::string_view value);
    // Removing what is not there is no error.
    virtual void remove(std::string_view service, std::string_view account) = 0;

protected:
    // `value` is never empty.
    virtual void store(std::string_view service, std::string_view account, std::string_view value) = 0;
};

// The store for this machine, and whether it is the file because no keyring answered.
struct MachineSecretStore {
    std::unique_ptr<SecretStore> store;
    bool noKeyring = false;
};

// How long the session bus is given to say whether a Secret Service is there.
constexpr std::chrono::milliseconds secretServiceAnswerWithin{5000};

// The store for this machine: a FileSecretStore of "secrets.json" in folders::appFolder() when the
// environment has TARVIK_SECRETS=file or no Secret Service answers within `answerWithin` (machines
// without a keyring, or with a bus that never answers), else the Secret Service. Asking the
// session bus may take that long: call it on a worker.
MachineSecretStore makeSecretStore(std::chrono::milliseconds answerWithin = secretServiceAnswerWithin);

} // namespace tarvik
