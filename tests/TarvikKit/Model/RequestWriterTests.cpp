#include "TarvikKit/Model/RequestWriter.hpp"

#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/ModelTable.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using tarvik::json::Value;
using Shape = TarvikWireShape;

// One small turn with something of every part a body holds, its effort named and no output cap.
TarvikModelRequest writerTurn(std::string model, std::optional<std::int64_t> cap = std::nullopt)
{
    return {{"any", std::move(model), "High", false},
            {{"Be brief.", TarvikTrust::system, "tarvik"}},
            {TarvikModelMessage::user("Hi"), TarvikModelMessage::assistant("Hello")},
            {{"look", "Looks.", R"({"type":"object"})"}},
            cap};
}

std::string replaced(std::string text, const std::string& model)
{
    const std::string marker = "MODEL";
    if (const std::size_t at = text.find(marker); at != std::string::npos)
        text.replace(at, marker.size(), model);
    return text;
}

TEST(RequestWriter, EachModelIdIsWrittenInItsShapeForItsProvider)
{
    // The bodies as the backend's build function is sent them: the effort travels beside the body.
    const std::map<Shape, std::string> bodies{
        {Shape::anthropicMessages,
         R"({"model":"MODEL","max_tokens":4096,"messages":[{"role":"user","content":[{"type":"text","text":"Hi"}]},)"
         R"({"role":"assistant","content":[{"type":"text","text":"Hello"}]}],"system":"Be brief.",)"
         R"("tools":[{"name":"look","description":"Looks.","input_schema":{"type":"object"}}]})"},
        {Shape::chatCompletions,
         R"({"model":"MODEL","messages":[{"role":"system","content":"Be brief."},{"role":"user","content":"Hi"},)"
         R"({"role":"assistant","content":"Hello"}],"tools":[{"type":"function","function":{"name":"look",)"
         R"("description":"Looks.","parameters":{"type":"object"}}}]})"},
        {Shape::openAIResponses,
         R"({"model":"MODEL","input":[{"role":"user","content":[{"type":"input_text","text":"Hi"}]},)"
         R"({"role":"assistant","content":[{"type":"output_text","text":"Hello"}]}],"instructions":"Be brief.",)"
         R"("tools":[{"type":"function","name":"look","description":"Looks.","parameters":{"type":"object"}}]})"},
        {Shape::geminiContents,
         R"({"contents":[{"role":"user","parts":[{"text":"Hi"}]},{"role":"model","parts":[{"text":"Hello"}]}],)"
         R"("systemInstruction":{"parts":[{"text":"Be brief."}]},"tools":[{"functionDeclarations":[{"name":"look",)"
         R"("description":"Looks.","parameters":{"type":"object"}}]}]})"},
    };
    const struct {
        const char* model;
        Shape shape;
        const char* provider;
    } cases[] = {
        {"CLAUDE-opus-5", Shape::anthropicMessages, "anthropic"},
        {"claude-haiku-4-5-20251001", Shape::anthropicMessages, "anthropic"},
        {"gemini-3.1-pro", Shape::chatCompletions, "openai"},
        {"gemini-approach", Shape::chatCompletions, "openai"},
        {"gemini-2-flash-openai", Shape::chatCompletions, "openai"},
        {"gemini-3-8-flash", Shape::geminiContents, "google"},
        {"gemini-codex", Shape::geminiContents, "google"},
        {"gpt-5.3-codex", Shape::openAIResponses, "openai-responses"},
        {"Grok-4-6", Shape::openAIResponses, "openai-responses"},
        {"gpt-5.5", Shape::chatCompletions, "openai"},
        {"kimi-k2.5", Shape::chatCompletions, "kimi"},
        {"", Shape::chatCompletions, "openai"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.model);
        EXPECT_EQ(tarvik::wire::shapeOf(entry.model), entry.shape);
        EXPECT_EQ(tarvik::wire::providerOf(entry.model), entry.provider);
        const Value body = tarvik::wire::requestBody(entry.shape, writerTurn(entry.model), {.effortInBody = false});
        EXPECT_EQ(tarvik::json::dump(body), replaced(bodies.at(entry.shape), entry.model));
    }
}

TEST(RequestWriter, TheEffortIsWrittenOnlyWhereTheSenderAsksAndAsTheProviderTakesIt)
{
    const struct {
        Shape shape;
        tarvik::wire::BodyOptions options;
        const char* key;
        std::optional<Value> effort;
    } cases[] = {
        {Shape::anthropicMessages, {}, "thinking", Value{{"type", "enabled"}, {"budget_tokens", 16384}}},
        {Shape::chatCompletions, {}, "reasoning_effort", "high"},
        {Shape::chatCompletions, {.acceptsReasoningEffort = false}, "reasoning_effort", std::nullopt},
        {Shape::openAIResponses, {}, "reasoning", Value{{"effort", "high"}}},
        {Shape::anthropicMessages, {.effortInBody = false}, "thinking", std::nullopt},
        {Shape::chatCompletions, {.effortInBody = false}, "reasoning_effort", std::nullopt},
        {Shape::openAIResponses, {.effortInBody = false}, "reasoning", std::nullopt},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(tarvik::rawName(entry.shape)) + " " + entry.key);
        const Value body = tarvik::wire::requestBody(entry.shape, writerTurn("m", 40000), entry.options);
        EXPECT_EQ(body.contains(entry.key) ? std::optional<Value>(body.at(entry.key)) : std::nullopt, entry.effort);
    }
}

TEST(RequestWriter, ThinkingGoesBackWheneverTheTurnThinksWhoeverWritesTheEffort)
{
    TarvikModelRequest turn = writerTurn("claude-x");
    turn.messages.back().toolCalls.push_back({"c1", "look", "{}"});
    turn.messages.back().reasoningBlocks = {R"({"type":"thinking","thinking":"Look first.","signature":"s"})",
                                            R"({"callID":"c1","thoughtSignature":"g"})"};
    turn.messages.push_back({TarvikRole::user, "", {}, {{"c1", "seen", false}}});
    const auto firstBlockOfAnswer = [](const TarvikModelRequest& request, tarvik::wire::BodyOptions options) {
        const Value body = tarvik::wire::requestBody(Shape::anthropicMessages, request, options);
        return body.at("messages").at(1).at("content").at(0).at("type").get<std::string>();
    };
    // The build function switches thinking on for a turn with an effort, so the blocks go back.
    EXPECT_EQ(firstBlockOfAnswer(turn, {.effortInBody = false}), "thinking");
    EXPECT_EQ(firstBlockOfAnswer(turn, {}), "thinking");
    turn.model.effort.reset();
    EXPECT_EQ(firstBlockOfAnswer(turn, {.effortInBody = false}), "text");
    EXPECT_EQ(firstBlockOfAnswer(turn, {}), "text");
}

// Written plain, a turn of text alone is its text; a turn that calls or answers a tool keeps its
// blocks, which a plain text cannot hold.
TEST(RequestWriter, OnlyTurnsOfTextAloneAreWrittenPlain)
{
    TarvikModelRequest turn = writerTurn("claude-x");
    turn.messages.push_back({TarvikRole::assistant, "Looking.", {{"c1", "look", "{}"}}, {}});
    turn.messages.push_back({TarvikRole::user, "", {}, {{"c1", "seen", false}}});
    const Value messages = tarvik::wire::requestBody(Shape::anthropicMessages, turn,
                                                     {.textTurnsPlain = true})["messages"];
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], (Value{{"role", "user"}, {"content", "Hi"}}));
    EXPECT_EQ(messages[1], (Value{{"role", "assistant"}, {"content", "Hello"}}));
    EXPECT_EQ(messages[2]["content"][1]["type"], "tool_use");
    EXPECT_EQ(messages[3]["content"][0]["type"], "tool_result");
}

} // namespace
