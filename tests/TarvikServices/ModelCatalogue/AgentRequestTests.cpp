/*
 * Pins how a catalogue name plus an effort label becomes a provider request, and how that request
 * is reduced for mechanical work. Most of the coverage is one table run through
 * TarvikModel::agentRequest; smaller tests cover the effort fallbacks and requests built straight
 * from a model id. The last test checks which providers count as configured for the keys in the
 * Keychain. That test swaps the store behind TarvikKeychain, which is shared state, so it installs
 * its own store first and an empty one at the end.
 */
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"

#include <gtest/gtest.h>

namespace {

using Provider = TarvikAgentProvider;
using Thinking = TarvikAgentThinking;

// The same label means different things per model: effortExtra becomes "xhigh" for Claude Opus 5
// but "medium" for Grok 4.3, and effortMax becomes "high" for Grok 4.6. Some models take no effort
// at all and expect std::nullopt. The DeepSeek row shows the fallback: it keeps its own name but
// gets the claude-sonnet-5 request with "high", even though the label asked for low.
TEST(AgentRequest, EveryCatalogueNameAndAnUnknownOneMapToTheirProviderRequest)
{
    // Two names appear twice because the label changes more than the effort there. Claude Haiku
    // 4.5 gains an extended thinking budget of 8000 with effortExtended, and Kimi K3 turns from
    // "disabled" to "enabled" between effortStandard and effortMax.
    const struct {
        std::string name;
        std::string label;
        // Compared as a whole, so a change to the provider, model id, effort, thinking mode or
        // path breaks the row.
        TarvikAgentRequest expected;
    } cases[] = {
        {"Claude Opus 5",
         TarvikModel::effortExtra(),
         {"Claude Opus 5", Provider::anthropic, "claude-opus-5", "xhigh", Thinking::adaptive(), std::nullopt}},
        {"Claude Sonnet 4.6",
         TarvikModel::effortFast(),
         {"Claude Sonnet 4.6", Provider::anthropic, "claude-sonnet-5", "high", Thinking::adaptive(), std::nullopt}},
        {"Claude Haiku 4.5",
         TarvikModel::effortFast(),
         {"Claude Haiku 4.5", Provider::anthropic, "claude-haiku-4-5-20251001", std::nullopt, Thinking::none(),
          std::nullopt}},
        {"Claude Haiku 4.5",
         TarvikModel::effortExtended(),
         {"Claude Haiku 4.5", Provider::anthropic, "claude-haiku-4-5-20251001", std::nullopt, Thinking::extended(8000),
          std::nullopt}},
        {"Grok 4.6",
         TarvikModel::effortMax(),
         {"Grok 4.6", Provider::openaiResponses, "grok-4-6", "high", Thinking::none(), "/grok/v1/responses"}},
        {"Grok 4.3",
         TarvikModel::effortExtra(),
         {"Grok 4.3", Provider::openaiResponses, "grok-4-3", "medium", Thinking::none(), "/grok/v1/responses"}},
        {"Gemini 3 Pro",
         TarvikModel::effortHigh(),
         {"Gemini 3 Pro", Provider::openai, "gemini-3-pro", std::nullopt, Thinking::none(), std::nullopt}},
        {"Gemini 3.1 Pro",
         TarvikModel::effortHigh(),
         {"Gemini 3.1 Pro", Provider::openai, "gemini-3.1-pro", std::nullopt, Thinking::none(), std::nullopt}},
        {"Kimi K3",
         TarvikModel::effortMax(),
         {"Kimi K3", Provider::kimi, "kimi-k2.5", "enabled", Thinking::none(), std::nullopt}},
        {"Kimi K3",
         TarvikModel::effortStandard(),
         {"Kimi K3", Provider::kimi, "kimi-k2.5", "disabled", Thinking::none(), std::nullopt}},
        {"GPT-5.6 Luna",
         TarvikModel::effortLow(),
         {"GPT-5.6 Luna", Provider::openai, "gpt-5.6", "low", Thinking::none(), std::nullopt}},
        {"GPT-5.5",
         TarvikModel::effortUltra(),
         {"GPT-5.5", Provider::openai, "gpt-5.5", "high", Thinking::none(), std::nullopt}},
        {"GPT-5.3-Codex",
         TarvikModel::effortMedium(),
         {"GPT-5.3-Codex", Provider::openaiResponses, "gpt-5.3-codex", "medium", Thinking::none(), "/v1/responses"}},
        {"Gemini Flash",
         TarvikModel::effortFast(),
         {"Gemini Flash", Provider::kieGemini, "gemini-3-8-flash", std::nullopt, Thinking::none(),
          "/gemini/v1/models/gemini-3-8-flash:generateContent"}},
        {"DeepSeek V4 Pro",
         TarvikModel::effortLow(),
         {"DeepSeek V4 Pro", Provider::anthropic, "claude-sonnet-5", "high", Thinking::adaptive(), std::nullopt}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikModel::agentRequest(entry.name, entry.label), entry.expected) << entry.name;
}

// Labels are compared with the localized text of the current language, so a label saved under
// another language falls to a default: "high" for Claude, "medium" for OpenAI. effortExtra also
// ends at "medium" on the OpenAI side.
TEST(AgentRequest, LabelsOfAnotherLanguageMatchNoLevel)
{
    EXPECT_EQ(TarvikModel::claudeEffort("Mittel"), "high");
    EXPECT_EQ(TarvikModel::openAIReasoningEffort("Mittel"), "medium");
    EXPECT_EQ(TarvikModel::claudeEffort(TarvikModel::effortMax()), "max");
    EXPECT_EQ(TarvikModel::openAIReasoningEffort(TarvikModel::effortExtra()), "medium");
}

TEST(AgentRequest, MadeFromAModelIdAndMechanicalCopies)
{
    // The id fills both the name and the model, and the provider is Anthropic.
    const auto adaptive = TarvikAgentRequest::make("claude-x", "max", true);
    EXPECT_EQ(adaptive, (TarvikAgentRequest{"claude-x", Provider::anthropic, "claude-x", "max", Thinking::adaptive(),
                                            std::nullopt}));
    EXPECT_TRUE(adaptive.useAdaptiveThinking());
    // A mechanical copy lowers an effort that is set, here "max" to "low". Without an effort there
    // is nothing to lower, so the copy of claude-y below equals its source.
    EXPECT_EQ(adaptive.mechanical().effort, "low");
    const auto plain = TarvikAgentRequest::make("claude-y", std::nullopt, false);
    EXPECT_FALSE(plain.useAdaptiveThinking());
    EXPECT_EQ(plain.mechanical(), plain);
}

TEST(AgentRequest, ProvidersShareKeychainAccountsWhereTheyShareAKey)
{
    // Must come before the first set, so that the keys below land in this in-memory store.
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
    TarvikKeychain::set("sk-1", "agent.openai");
    // An empty value counts as no key, so kieGemini stays unconfigured until a real value is
    // stored under the same account.
    TarvikKeychain::set("", "kie.api");
    EXPECT_TRUE(tarvik::isConfigured(Provider::openai));
    EXPECT_TRUE(tarvik::isConfigured(Provider::openaiResponses));
    EXPECT_FALSE(tarvik::isConfigured(Provider::kieGemini));
    TarvikKeychain::set("kie-key", "kie.api");
    // One kie.api entry serves both kie providers, just as agent.openai serves both OpenAI ones.
    // Anthropic has no entry here and stays unconfigured.
    EXPECT_TRUE(tarvik::isConfigured(Provider::kieResponses));
    EXPECT_TRUE(tarvik::isConfigured(Provider::kieGemini));
    EXPECT_FALSE(tarvik::isConfigured(Provider::anthropic));
    EXPECT_EQ(tarvik::displayName(Provider::openaiResponses), "OpenAI");
    EXPECT_EQ(tarvik::displayName(Provider::kimi), "Moonshot");
    EXPECT_EQ(tarvik::enumFromRawName<Provider>("kieGemini"), Provider::kieGemini);
    EXPECT_EQ(tarvik::enumFromRawName<Provider>("gemini"), std::nullopt);
    // Leaves an empty store behind, so later tests in this process don't find these keys.
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
}

} // namespace
