#pragma once

#include <filesystem>
#include <string>

namespace tarvik::backend {

// The two values made once per installation and kept in the data folder, readable by the owner
// alone: the secret that signs access tokens, and the publishable key every request presents.
struct InstallationKeys {
    std::string signingSecret;
    std::string publishableKey;

    // Reads them from `folder`, making whichever is missing.
    static InstallationKeys loadOrCreate(const std::filesystem::path& folder);
};

} // namespace tarvik::backend
