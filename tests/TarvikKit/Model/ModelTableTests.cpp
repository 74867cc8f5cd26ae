#include "TarvikKit/Model/ModelTable.hpp"

#include <gtest/gtest.h>

namespace {

using Shape = TarvikWireShape;
using Vendor = TarvikModelVendor;

// The application writes a body by the identity and the backend forwards it by the same identity,
// so one id never reaches two providers. Ids that only look like a provider's ("moonshot-…", "o2",
// "claud") are a model server's of one's own for both.
TEST(ModelTable, EveryIdHasOneIdentityForTheWriterTheGatewayAndTheBackend)
{
    const struct {
        const char* model;
        tarvik::wire::ModelIdentity identity;
    } cases[] = {
        {"claude-opus-5", {Shape::anthropicMessages, Vendor::anthropic, "anthropic", true}},
        {"Claude-Opus-5", {Shape::anthropicMessages, Vendor::anthropic, "anthropic", true}},
        {"claude-sonnet-4-6", {Shape::anthropicMessages, Vendor::anthropic, "anthropic", false}},
        {"claud-3", {Shape::chatCompletions, Vendor::ownServer, "openai", false}},
        {"gemini-3.1-pro", {Shape::chatCompletions, Vendor::google, "openai", false}},
        {"GEMINI-2-flash-OpenAI", {Shape::chatCompletions, Vendor::google, "openai", false}},
        {"gemini-3-8-flash", {Shape::geminiContents, Vendor::google, "google", false}},
        {"gemini-codex", {Shape::geminiContents, Vendor::google, "google", false}},
        {"gpt-5.3-codex", {Shape::openAIResponses, Vendor::openAI, "openai-responses", false}},
        {"gpt-5.6", {Shape::chatCompletions, Vendor::openAI, "openai", false}},
        {"o4-mini", {Shape::chatCompletions, Vendor::openAI, "openai", false}},
        {"o2-mini", {Shape::chatCompletions, Vendor::ownServer, "openai", false}},
        {"codex-mini", {Shape::chatCompletions, Vendor::ownServer, "openai", false}},
        {"grok-4-6", {Shape::openAIResponses, Vendor::xai, "openai-responses", false}},
        {"kimi-k2.5", {Shape::chatCompletions, Vendor::moonshot, "kimi", true}},
        {"moonshot-v1-8k", {Shape::chatCompletions, Vendor::ownServer, "openai", false}},
        {"llama-4", {Shape::chatCompletions, Vendor::ownServer, "openai", false}},
        {"", {Shape::chatCompletions, Vendor::ownServer, "openai", false}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.model);
        EXPECT_EQ(tarvik::wire::identify(entry.model), entry.identity);
    }
}

// The mark that asks for Gemini's chat-completions shape is taken off before Google sees the id,
// and only from a Gemini id.
TEST(ModelTable, OnlyGeminiLosesItsChatCompletionsMark)
{
    EXPECT_EQ(tarvik::wire::servedName("gemini-2-flash-OpenAI"), "gemini-2-flash");
    EXPECT_EQ(tarvik::wire::servedName("gemini-3.1-pro"), "gemini-3.1-pro");
    EXPECT_EQ(tarvik::wire::servedName("llama-openai"), "llama-openai");
}

} // namespace
