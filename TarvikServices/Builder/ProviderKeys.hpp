#pragma once

#include <optional>
#include <string>
#include <string_view>

// The person's own keys for the chat-completions providers, kept in the keychain. Reading returns
// what is stored, untrimmed; storing an absent or empty key removes it.
template <const std::string_view& Account>
struct TarvikProviderKeyHolder {
    static constexpr std::string_view keychainAccount = Account;
    static std::optional<std::string> apiKey();
    // False when this computer refused to keep it.
    static bool setAPIKey(const std::optional<std::string>& key);
    static bool isConfigured()
    {
        const auto key = apiKey();
        return key && !key->empty();
    }
};

namespace tarvik::builder {
inline constexpr std::string_view xaiAccount = "agent.xai";
inline constexpr std::string_view kimiAccount = "agent.kimi";
inline constexpr std::string_view openAIAccount = "agent.openai";
} // namespace tarvik::builder

using TarvikXAIConfig = TarvikProviderKeyHolder<tarvik::builder::xaiAccount>;
using TarvikKimiConfig = TarvikProviderKeyHolder<tarvik::builder::kimiAccount>;
using TarvikOpenAIConfig = TarvikProviderKeyHolder<tarvik::builder::openAIAccount>;

extern template struct TarvikProviderKeyHolder<tarvik::builder::xaiAccount>;
extern template struct TarvikProviderKeyHolder<tarvik::builder::kimiAccount>;
extern template struct TarvikProviderKeyHolder<tarvik::builder::openAIAccount>;
