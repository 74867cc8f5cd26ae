#pragma once

#include "TarvikServices/Toolbox/Tool.hpp"

#include <optional>
#include <string>
#include <string_view>

// Where the hosted generation service lives, the person's key for it, and which of its models
// each making tool runs on.
class TarvikKieConfig {
public:
    static constexpr std::string_view keychainAccount = "kie.api";
    static constexpr std::string_view displayName = "Kie.ai";
    // How the service is named in the texts of its failures and in the writing tools' instructions.
    static constexpr std::string_view domainName = "kie.ai";
    static constexpr std::string_view defaultHost = "api.kie.ai";
    static constexpr std::string_view musicModel = "V5";
    // Sent with music jobs as the address the service calls when a track is done; never listened on.
    static constexpr std::string_view callbackURL = "https://viruviredaro.app/kie/";

    // The service's API root without a trailing slash: TARVIK_KIE_API when it names an http or
    // https address (tests and the local backend's stand-in), else the service's own.
    static std::string baseURL();
    // The stored key, untrimmed; nothing when none is stored.
    static std::optional<std::string> apiKey();
    // An absent or empty key removes the stored one; false when this computer refused to keep it.
    static bool setAPIKey(const std::optional<std::string>& key);
    static bool isConfigured();
    static std::string model(TarvikTool tool);
};
