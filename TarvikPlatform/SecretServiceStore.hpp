#pragma once

#include "TarvikPlatform/SecretStore.hpp"

#include <chrono>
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
    // start) within `within`: a bus that takes the connection and then says nothing counts as none.
    // It may wait that long, so it is asked once, on a worker.
    static bool answers(std::chrono::milliseconds within);

private:
    void store(std::string_view service, std::string_view account, std::string_view value) override;

    std::mutex m_mutex;
};

} // namespace tarvik
