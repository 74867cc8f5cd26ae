/*
 * Maps model providers to a shown name and a keychain account, and builds the requests sent to an
 * agent. Whether a provider is configured follows from its account alone, so providers that share
 * an account are configured together.
 */
#include "TarvikServices/ModelCatalogue/AgentRequest.hpp"

#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"

namespace tarvik {

std::string displayName(TarvikAgentProvider provider)
{
    switch (provider) {
    case TarvikAgentProvider::anthropic: return "Anthropic";
    case TarvikAgentProvider::xai: return "xAI";
    case TarvikAgentProvider::kimi: return "Moonshot";
    // There is no default case, so a compiler can warn when a new provider is not handled.
    case TarvikAgentProvider::openai:
    case TarvikAgentProvider::openaiResponses: return "OpenAI";
    case TarvikAgentProvider::kieResponses:
    case TarvikAgentProvider::kieGemini: return "Kie.ai";
    }
    return {};
}

std::string_view keychainAccount(TarvikAgentProvider provider)
{
    switch (provider) {
    case TarvikAgentProvider::anthropic: return "agent.anthropic";
    case TarvikAgentProvider::xai: return "agent.xai";
    case TarvikAgentProvider::kimi: return "agent.kimi";
    case TarvikAgentProvider::openai:
    case TarvikAgentProvider::openaiResponses: return "agent.openai";
    case TarvikAgentProvider::kieResponses:
    case TarvikAgentProvider::kieGemini: return TarvikKieConfig::keychainAccount;
    }
    return {};
}

bool isConfigured(TarvikAgentProvider provider)
{
    // A store that refuses reads as "not configured". The first call may wait for the store to be
    // chosen.
    const auto key = TarvikKeychain::get(keychainAccount(provider));
    return key && !key->empty();
}

} // namespace tarvik

TarvikAgentRequest TarvikAgentRequest::make(std::string modelID, std::optional<std::string> effort,
                                            bool useAdaptiveThinking)
{
    // Copied before modelID is moved from below.
    std::string displayName = modelID;
    return {std::move(displayName),
            TarvikAgentProvider::anthropic,
            std::move(modelID),
            std::move(effort),
            useAdaptiveThinking ? TarvikAgentThinking::adaptive() : TarvikAgentThinking::none(),
            std::nullopt};
}

TarvikAgentRequest TarvikAgentRequest::mechanical() const
{
    TarvikAgentRequest copy = *this;
    // Only an effort already set is lowered: "high" becomes "low", while an absent one stays
    // absent.
    if (copy.effort)
        copy.effort = "low";
    return copy;
}
