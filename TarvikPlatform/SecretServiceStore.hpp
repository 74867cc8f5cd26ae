#pragma once

#include "TarvikPlatform/SecretStore.hpp"

#include <mutex>

namespace tarvik {

// Secrets in the desktop keyring through the freedesktop.org Secret Service (libsecret): items of
// the schema "app.tarvik.Secret" with the attributes "service" and "account", in the default
// collection. Nothing is contacted until the first call.
class SecretServiceStore final : public SecretStore {
public:
    std::optional<std::string> get(std::string_view service, std::string_view account) override;
    bool contains(std::string_view service, std::string_view account) override;
    void remove(std::string_view service, std::string_view account) override;

    // Whether a Secret Service answers on the session bus now (starting one the bus knows how to
    // start). Waits up to a few seconds, so it is asked once, on a worker.
    static bool answers();

private:
    void store(std::string_view service, std::string_view account, std::string_view value) override;

    std::mutex m_mutex;
};

} // namespace tarvik
