#pragma once

#include "TarvikPlatform/SecretStore.hpp"

#include <filesystem>
#include <mutex>

namespace tarvik {

// Secrets in one JSON file ({"<service>": {"<account>": "<value>"}}) that only its owner may read
// (mode 0600), for machines without a keyring. Every call reads the file afresh, so several
// stores on one file agree; a file that does not read is kept aside (keepAside, mode kept)
// before it is replaced.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(std::filesystem::path file);

    const std::filesystem::path& file() const { return m_file; }

    std::optional<std::string> get(std::string_view service, std::string_view account) override;
    void remove(std::string_view service, std::string_view account) override;

private:
    void store(std::string_view service, std::string_view account, std::string_view value) override;
    void change(std::string_view operation, std::string_view service, std::string_view account,
                const std::string* value);

    const std::filesystem::path m_file;
    std::mutex m_mutex;
};

} // namespace tarvik
