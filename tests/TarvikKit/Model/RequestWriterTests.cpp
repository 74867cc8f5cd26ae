/*
 * Checks the JSON bodies that one provider-neutral request turns into for each wire shape. A
 * request goes through requestBody with a shape and a set of BodyOptions, and the result is
 * compared as exact text, by single keys or as parsed JSON. The first test also ties a model id to
 * its shape and provider, while the later ones pass the shape directly and vary the options. Those
 * options decide whether the effort is written, whether text turns are plain strings and how
 * thinking is asked for.
 */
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
    // The effort has a capital, so a test that expects "high" also shows that the writer lowers
    // it. Without a cap the Anthropic body still names max_tokens, 4096, while the other shapes
    // name no limit.
    return {{"any", std::move(model), "High", false},
            {{"Be brief.", TarvikTrust::system, "tarvik"}},
            {TarvikModelMessage::user("Hi"), TarvikModelMessage::assistant("Hello")},
            {{"look", "Looks.", R"({"type":"object"})"}},
            cap};
}

// Puts the id in place of the first marker and returns a text without one unchanged. The Gemini
// body is such a text, as it names no model.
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
    // Small parts of an id decide its shape: "gemini-codex" takes Gemini's own,
    // "gemini-2-flash-openai" takes chat completions. The empty id is not refused but falls to
    // chat completions under "openai".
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
        // The expected shape is passed on, not the one just looked up, so a wrong lookup fails
        // alone and the body is still checked against its own shape.
        const Value body = tarvik::wire::requestBody(entry.shape, writerTurn(entry.model), {.effortInBody = false});
        // Compared as text, so the order of keys counts here. The id stands as given:
        // "CLAUDE-opus-5" keeps its capitals and "gemini-2-flash-openai" its ending.
        EXPECT_EQ(tarvik::json::dump(body), replaced(bodies.at(entry.shape), entry.model));
    }
}

TEST(RequestWriter, TheEffortIsWrittenOnlyWhereTheSenderAsksAndAsTheProviderTakesIt)
{
    const struct {
        Shape shape;
        tarvik::wire::BodyOptions options;
        const char* key;
        // Empty means that the key must be missing from the body, not that it holds null.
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
        // The cap of 40000 leaves room for the thinking budget of 16384, since Anthropic wants the
        // budget below max_tokens. The id stays the same throughout, so the shape argument alone
        // picks the form of the body.
        const Value body = tarvik::wire::requestBody(entry.shape, writerTurn("m", 40000), entry.options);
        EXPECT_EQ(body.contains(entry.key) ? std::optional<Value>(body.at(entry.key)) : std::nullopt, entry.effort);
    }
}

TEST(RequestWriter, ThinkingGoesBackWheneverTheTurnThinksWhoeverWritesTheEffort)
{
    TarvikModelRequest turn = writerTurn("claude-x");
    // The call and the result added below share the id "c1", which ties them together. The first
    // reasoning block is signed thinking, the second a signature tied to that call.
    turn.messages.back().toolCalls.push_back({"c1", "look", "{}"});
    turn.messages.back().reasoningBlocks = {R"({"type":"thinking","thinking":"Look first.","signature":"s"})",
                                            R"({"callID":"c1","thoughtSignature":"g"})"};
    turn.messages.push_back({TarvikRole::user, "", {}, {{"c1", "seen", false}}});
    // Index 1 is the assistant's turn, after "Hi". Its first block is "thinking" when the blocks
    // go back and "text", from "Hello", when they do not.
    const auto firstBlockOfAnswer = [](const TarvikModelRequest& request, tarvik::wire::BodyOptions options) {
        const Value body = tarvik::wire::requestBody(Shape::anthropicMessages, request, options);
        return body.at("messages").at(1).at("content").at(0).at("type").get<std::string>();
    };
    // The build function switches thinking on for a turn with an effort, so the blocks go back.
    EXPECT_EQ(firstBlockOfAnswer(turn, {.effortInBody = false}), "thinking");
    EXPECT_EQ(firstBlockOfAnswer(turn, {}), "thinking");
    // Without an effort the turn no longer thinks, so the reasoning blocks stay out although the
    // message still holds them.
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
    // The messages are copied out of the body, a temporary that ends with this statement; a
    // reference into it would dangle.
    const Value messages = tarvik::wire::requestBody(Shape::anthropicMessages, turn,
                                                     {.textTurnsPlain = true})["messages"];
    // Stops the test on a wrong count, since indexing a const JSON array past its end is
    // undefined. Two turns come from writerTurn and two are added above.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], (Value{{"role", "user"}, {"content", "Hi"}}));
    EXPECT_EQ(messages[1], (Value{{"role", "assistant"}, {"content", "Hello"}}));
    // Block 0 is the text "Looking.", so the call comes second. The turn after it has an empty
    // text, which writes no block, so its result comes first.
    EXPECT_EQ(messages[2]["content"][1]["type"], "tool_use");
    EXPECT_EQ(messages[3]["content"][0]["type"], "tool_result");
}

// The app builder's options write the bodies the builder has always sent: its efforts as the
// provider's own words, its thinking summarised, its system text cached, Moonshot's switch, input
// text on every Responses turn, and its photos as image blocks wherever they go.
TEST(RequestWriter, TheBuildersOptionsWriteItsBodies)
{
    // The first of the three turns carries a photo, so one conversation holds both a turn that
    // must stay in blocks and turns that can be plain text.
    const auto turn = [](std::optional<std::string> effort, std::optional<std::int64_t> cap) {
        TarvikModelMessage look = TarvikModelMessage::user("Look");
        look.images = {{"image/png", "cG5n"}};
        return TarvikModelRequest{{"any", "m", std::move(effort), false},
                                  {{"SYS", TarvikTrust::system, "tarvik"}},
                                  {look, TarvikModelMessage::assistant("Seen."), TarvikModelMessage::user("Now")},
                                  {},
                                  cap};
    };
    const Value photo = {{"type", "image"},
                         {"source", {{"type", "base64"}, {"media_type", "image/png"}, {"data", "cG5n"}}}};
    // Value::array is spelled out because nlohmann reads a braced list of pairs that start with a
    // string as an object. The photo comes before the words of its turn.
    const Value turns = Value::array(
        {{{"role", "user"}, {"content", Value::array({photo, {{"type", "text"}, {"text", "Look"}}})}},
         {{"role", "assistant"}, {"content", "Seen."}},
         {{"role", "user"}, {"content", "Now"}}});
    // In the chat completions shape the system text is the first message; the Anthropic cases use
    // the same turns and carry it in a field of its own.
    Value chatTurns = turns;
    chatTurns.insert(chatTurns.begin(), Value{{"role", "system"}, {"content", "SYS"}});
    // The assistant's words are input_text as well, because the Responses case sets
    // assistantTextAsInput; without it they are output_text, as in the first test.
    const auto inputText = [](const char* role, const char* text) {
        return Value{{"role", role}, {"content", Value::array({{{"type", "input_text"}, {"text", text}}})}};
    };
    const auto parts = [](const char* role, const char* text) {
        return Value{{"role", role}, {"parts", Value::array({{{"text", text}}})}};
    };
    // The effort lands in a different place by shape: "xhigh" goes to output_config, beside a
    // thinking budget of 2048 that the options name, to reasoning_effort or to reasoning. Under
    // thinkingSwitch it becomes the type of thinking, so "disabled" stands as given and no effort
    // gives "enabled".
    const struct {
        const char* name;
        Shape shape;
        TarvikModelRequest request;
        tarvik::wire::BodyOptions options;
        Value body;
    } cases[] = {
        {"anthropic",
         Shape::anthropicMessages,
         turn("xhigh", 64000),
         {.textTurnsPlain = true, .effortVerbatim = true, .thinking = {{2048}}, .systemCached = true},
         {{"model", "m"},
          {"max_tokens", 64000},
          {"system", Value::array({{{"type", "text"}, {"text", "SYS"}, {"cache_control", {{"type", "ephemeral"}}}}})},
          {"messages", turns},
          {"thinking", {{"type", "enabled"}, {"budget_tokens", 2048}, {"display", "summarized"}}},
          {"output_config", {{"effort", "xhigh"}}}}},
        {"anthropic without thinking",
         Shape::anthropicMessages,
         turn(std::nullopt, 64000),
         {.textTurnsPlain = true, .effortVerbatim = true, .systemCached = true},
         {{"model", "m"},
          {"max_tokens", 64000},
          {"system", Value::array({{{"type", "text"}, {"text", "SYS"}, {"cache_control", {{"type", "ephemeral"}}}}})},
          {"messages", turns}}},
        {"chat completions",
         Shape::chatCompletions,
         turn("xhigh", std::nullopt),
         {.effortVerbatim = true},
         {{"model", "m"}, {"messages", chatTurns}, {"reasoning_effort", "xhigh"}}},
        {"moonshot",
         Shape::chatCompletions,
         turn("disabled", std::nullopt),
         {.acceptsReasoningEffort = false, .effortVerbatim = true, .thinkingSwitch = true},
         {{"model", "m"}, {"messages", chatTurns}, {"thinking", {{"type", "disabled"}}}}},
        {"moonshot without effort",
         Shape::chatCompletions,
         turn(std::nullopt, std::nullopt),
         {.acceptsReasoningEffort = false, .effortVerbatim = true, .thinkingSwitch = true},
         {{"model", "m"}, {"messages", chatTurns}, {"thinking", {{"type", "enabled"}}}}},
        {"responses",
         Shape::openAIResponses,
         turn("xhigh", std::nullopt),
         {.effortVerbatim = true, .assistantTextAsInput = true},
         {{"model", "m"},
          {"instructions", "SYS"},
          {"input",
           Value::array({inputText("user", "Look"), inputText("assistant", "Seen."), inputText("user", "Now")})},
          {"reasoning", {{"effort", "xhigh"}}}}},
        {"gemini",
         Shape::geminiContents,
         turn(std::nullopt, 65536),
         {},
         {{"systemInstruction", {{"parts", Value::array({{{"text", "SYS"}}})}}},
          {"contents", Value::array({parts("user", "Look"), parts("model", "Seen."), parts("user", "Now")})},
          {"generationConfig", {{"maxOutputTokens", 65536}}}}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Compared as parsed JSON: the order of an object's keys is nobody's concern.
        const auto parsed = [](const Value& body) { return nlohmann::json::parse(tarvik::json::dump(body)); };
        // nlohmann::json sorts the keys of objects but leaves arrays as they are, so the order of
        // turns and blocks is still checked.
        EXPECT_EQ(parsed(tarvik::wire::requestBody(entry.shape, entry.request, entry.options)), parsed(entry.body));
    }
}

} // namespace
