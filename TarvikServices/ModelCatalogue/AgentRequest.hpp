#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#define TARVIK_ENUMERATE_AGENT_PROVIDER(X)                                                                             \
    X(anthropic) X(xai) X(kimi) X(openai) X(kieResponses) X(kieGemini) X(openaiResponses)

// Which provider interface serves a catalogue model; the raw value is the case name.
enum class TarvikAgentProvider { TARVIK_ENUMERATE_AGENT_PROVIDER(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikAgentProvider, TARVIK_ENUMERATE_AGENT_PROVIDER)

namespace tarvik {
std::string displayName(TarvikAgentProvider provider);
// The Keychain account under which the person's own key for the provider is kept.
std::string_view keychainAccount(TarvikAgentProvider provider);
// Whether the person stored a non-empty key for the provider.
bool isConfigured(TarvikAgentProvider provider);
} // namespace tarvik

// How reasoning is asked for: with a token budget, not at all, or as the provider sees fit.
struct TarvikAgentThinking {
    struct Extended {
        int budgetTokens = 0;
        friend bool operator==(const Extended&, const Extended&) = default;
    };
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    struct Adaptive {
        friend bool operator==(const Adaptive&, const Adaptive&) = default;
    };

    static TarvikAgentThinking extended(int budgetTokens) { return {Extended{budgetTokens}}; }
    static TarvikAgentThinking none() { return {None{}}; }
    static TarvikAgentThinking adaptive() { return {Adaptive{}}; }

    std::variant<Extended, None, Adaptive> value;
    friend bool operator==(const TarvikAgentThinking&, const TarvikAgentThinking&) = default;
};

// How one catalogue model is called: provider, the provider's model id, the effort in the
// provider's own words, the reasoning mode and an endpoint path that overrides the usual one.
struct TarvikAgentRequest {
    std::string displayName;
    TarvikAgentProvider provider = TarvikAgentProvider::anthropic;
    std::string modelID;
    std::optional<std::string> effort;
    TarvikAgentThinking thinking = TarvikAgentThinking::none();
    std::optional<std::string> endpointPath;

    // An Anthropic request named after its model id.
    static TarvikAgentRequest make(std::string modelID, std::optional<std::string> effort, bool useAdaptiveThinking);

    bool useAdaptiveThinking() const { return thinking == TarvikAgentThinking::adaptive(); }
    // The same request at the lowest effort, for work that needs no deliberation.
    TarvikAgentRequest mechanical() const;

    friend bool operator==(const TarvikAgentRequest&, const TarvikAgentRequest&) = default;
};
