#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where the hosted generation service lives and the person's key for it.
class TarvikKieConfig {
public:
    static constexpr std::string_view keychainAccount = "kie.api";
    static constexpr std::string_view displayName = "Kie.ai";
    static constexpr std::string_view defaultHost = "api.kie.ai";

    // The service's API root without a trailing slash: TARVIK_KIE_API when it names an http or
    // https address (tests point it at loopback), else the service's own.
    static std::string baseURL();
    // The stored key, untrimmed; nothing when none is stored.
    static std::optional<std::string> apiKey();
    // An absent or empty key removes the stored one; false when this computer refused to keep it.
    static bool setAPIKey(const std::optional<std::string>& key);
    static bool isConfigured();
};
