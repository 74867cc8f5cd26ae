/*
 * Implements the secret store interface over a map guarded by a mutex; the contents vanish with
 * the object.
 */
#pragma once

#include "TarvikPlatform/SecretStore.hpp"

#include <map>
#include <mutex>
#include <utility>

namespace tarvik {

// Secrets held in this process only, for tests.
class MemorySecretStore final : public SecretStore {
public:
    std::optional<std::string> get(std::string_view service, std::string_view account) override;
    bool contains(std::string_view service, std::string_view account) override;
    void remove(std::string_view service, std::string_view account) override;

private:
    void store(std::string_view service, std::string_view account, std::string_view value) override;

    std::mutex m_mutex;
    // Keyed by service, then account, so the same account name under two services holds two
    // separate secrets.
    std::map<std::pair<std::string, std::string>, std::string> m_items;
};

} // namespace tarvik
