#include "TarvikMacApp/Pipeline/Tooling.hpp"

#include <gtest/gtest.h>

namespace {

using tarvik::json::Value;
using Kind = TarvikMacTooling::Kind;

TarvikMacTooling::Collector collectToolCall(Kind kind, const std::vector<std::string>& events)
{
    TarvikMacTooling::Collector collector;
    for (const std::string& event : events)
        collector.read(tarvik::json::parse(event), kind);
    return collector;
}

TEST(ToolingTests, RunCommandDeclarationsShareNameAndSchemaAndEmbedTheFolderUnchanged)
{
    const auto& cloud = TarvikMacTooling::runCommand();
    const std::string folder = R"(/Users/ann/My "odd" folder)";
    const auto here = TarvikMacTooling::runCommandHere(folder);
    EXPECT_EQ(cloud.name, "run_command");
    EXPECT_EQ(here.name, cloud.name);
    EXPECT_EQ(here.arguments, cloud.arguments);
    EXPECT_EQ(cloud.arguments["required"], Value::array({"command"}));
    EXPECT_EQ(cloud.arguments["properties"]["command"]["type"], "string");
    EXPECT_TRUE(cloud.purpose.starts_with("Run a shell command on the Cloud Computer"));
    EXPECT_TRUE(here.purpose.starts_with("Run a shell command on this computer, the person's own, in their folder " +
                                         folder +
                                         ", which is the only folder you may work in. This is their real computer"));
    EXPECT_NE(here.purpose.find("back.\n\nTwo things go wrong here if you are not told them."), std::string::npos);
    EXPECT_TRUE(here.purpose.ends_with("Inventing a plausible result is the one failure nobody can see from the "
                                       "outside."));
}

TEST(ToolingTests, CollectorsAssembleOneCallPerShape)
{
    const struct {
        const char* label;
        Kind kind;
        std::vector<std::string> events;
        std::optional<std::string> name;
        std::string arguments;
    } cases[] = {
        {"anthropic fragments join",
         Kind::anthropicMessages,
         {R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","name":"run_command"}})",
          R"({"index":1,"delta":{"type":"input_json_delta","partial_json":"{\"command\":"}})",
          R"({"index":1,"delta":{"type":"input_json_delta","partial_json":"\"ls\"}"}})",
          R"({"delta":{"type":"text_delta","text":"ignored"}})"},
         "run_command",
         R"({"command":"ls"})"},
        {"anthropic second block starts afresh",
         Kind::anthropicMessages,
         {R"({"index":0,"content_block":{"type":"tool_use","name":"first"}})",
          R"({"index":0,"delta":{"type":"input_json_delta","partial_json":"{}"}})",
          R"({"index":1,"content_block":{"type":"tool_use","name":"second"}})",
          R"({"index":1,"delta":{"type":"input_json_delta","partial_json":"{\"a\":1}"}})"},
         "second",
         R"({"a":1})"},
        {"chat completions empty name keeps the earlier one",
         Kind::chatCompletions,
         {R"({"choices":[{"delta":{"tool_calls":[{"function":{"name":"look","arguments":"{\"x\""}}]}}]})",
          R"({"choices":[{"delta":{"tool_calls":[{"function":{"name":"","arguments":":1}"}}]}}]})",
          R"({"choices":[{"delta":{"content":"text only"}}]})"},
         "look",
         R"({"x":1})"},
        {"responses done after deltas keeps the deltas",
         Kind::openAIResponses,
         {R"({"type":"response.output_item.added","output_index":0,"item":{"type":"function_call","name":"look"}})",
          R"({"type":"response.function_call_arguments.delta","output_index":0,"delta":"{\"a\":"})",
          R"({"type":"response.function_call_arguments.delta","output_index":0,"delta":"2}"})",
          R"({"type":"response.function_call_arguments.done","output_index":0,"arguments":"{\"other\":0}"})"},
         "look",
         R"({"a":2})"},
        {"responses done alone gives the arguments",
         Kind::openAIResponses,
         {R"({"type":"response.output_item.added","output_index":0,"item":{"type":"function_call","name":"look"}})",
          R"({"type":"response.function_call_arguments.done","output_index":0,"arguments":"{\"b\":3}"})"},
         "look",
         R"({"b":3})"},
        {"responses message item is no call",
         Kind::openAIResponses,
         {R"({"type":"response.output_item.added","item":{"type":"message","name":"look"}})"},
         std::nullopt,
         ""},
        {"gemini args replace earlier args",
         Kind::geminiContents,
         {R"({"candidates":[{"content":{"parts":[{"functionCall":{"name":"look","args":{"a":1}}}]}}]})",
          R"({"candidates":[{"content":{"parts":[{"functionCall":{"name":"look","args":{"b":[2,3]}}}]}}]})"},
         "look",
         R"({"b":[2,3]})"},
        {"events of the wrong form change nothing",
         Kind::anthropicMessages,
         {R"({"content_block":{"type":"tool_use","name":7}})", R"({"delta":{"partial_json":"{}"}})", R"([1,2])"},
         std::nullopt,
         ""},
    };
    for (const auto& entry : cases) {
        const auto collector = collectToolCall(entry.kind, entry.events);
        EXPECT_EQ(collector.name, entry.name) << entry.label;
        EXPECT_EQ(collector.arguments, entry.arguments) << entry.label;
    }
}

TEST(ToolingTests, CommandIsReadOnlyFromAnObjectHoldingNonBlankText)
{
    const struct {
        const char* arguments;
        std::optional<std::string> command;
    } cases[] = {
        {R"({"command":"  ls -la "})", "  ls -la "},
        {R"({"command":" \n\t "})", std::nullopt},
        {R"({"other":"ls"})", std::nullopt},
        {R"({"command":42})", std::nullopt},
        {R"(ls -la)", std::nullopt},
        {R"(["ls"])", std::nullopt},
    };
    for (const auto& entry : cases)
        EXPECT_EQ((TarvikMacTooling::Call{"run_command", entry.arguments}.command()), entry.command) << entry.arguments;
}

} // namespace
