/*
 * Checks that a Shape chosen from a model name can read that provider's JSON into answer text and
 * a pair of usage counts. One test parses the recorded default.json of each replay folder, then a
 * few small hand-written answers with awkward fields. The other sends each default.sse through the
 * decoder for the shape's kind and holds the result against the text of the default.json beside
 * it. The two recordings in a folder therefore have to carry the same answer, and changing one
 * means changing the other.
 */
#include "TarvikMacApp/Pipeline/Shape.hpp"

#include "TarvikKit/Model/StreamedAnswer.hpp"
#include "TarvikKit/Model/WireShape.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using tarvik::json::Value;

const std::filesystem::path shapeReplays = std::filesystem::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays";

Value shapeFixture(const std::string& shape)
{
    // A file that fails to open raises nothing here: the stream stays empty and the trouble only
    // shows once the empty text is parsed.
    std::ifstream file(shapeReplays / shape / "default.json");
    std::stringstream text;
    text << file.rdbuf();
    return tarvik::json::parse(text.str());
}

TEST(ShapeTests, WholeAnswersOfEveryShapeGiveTheirTextAndCounts)
{
    const struct {
        const char* model;
        const char* folder;
        std::pair<std::int64_t, std::int64_t> usage;
    } recorded[] = {
        {"claude-x", "anthropic", {24, 16}},
        {"gpt-5.5", "chat-completions", {22, 15}},
        {"grok-4-6", "responses", {20, 15}},
        {"gemini-3-8-flash", "gemini", {18, 15}},
    };
    for (const auto& entry : recorded) {
        const TarvikMacChatRun::Shape shape(entry.model);
        const Value answer = shapeFixture(entry.folder);
        EXPECT_EQ(shape.text(answer), "This is a replayed answer from the local server, not a live model.")
            << entry.folder;
        EXPECT_EQ(shape.usage(answer), entry.usage) << entry.folder;
    }

    // The grok answer drops "hidden" because its item is of type reasoning, while an item with no
    // type counts as a message, so "a", "b" and "c" join to "abc". For gemini only a thought flag
    // of true hides a part, which leaves "yz". The claude reader goes by the text field and not by
    // the block type, so the thinking block's "t" counts and the number 7 is passed over.
    const struct {
        const char* model;
        const char* answer;
        const char* text;
    } edges[] = {
        {"grok-4-6",
         R"({"output_text":"","output":[{"type":"reasoning","content":[{"text":"hidden"}]},)"
         R"({"content":[{"text":"a"},{"text":"b"}]},{"type":"message","content":[{"text":"c"}]}]})",
         "abc"},
        {"gemini-3-8-flash",
         R"({"candidates":[{"content":{"parts":[{"text":"x","thought":true},{"text":"y","thought":false},)"
         R"({"text":"z"}]}}]})",
         "yz"},
        {"claude-x", R"({"content":[{"type":"thinking","text":"t"},{"type":"text","text":7}]})", "t"},
        {"gpt-5.5", R"({"choices":"none"})", ""},
    };
    for (const auto& entry : edges)
        EXPECT_EQ(TarvikMacChatRun::Shape(entry.model).text(tarvik::json::parse(entry.answer)), entry.text)
            << entry.answer;
    // One count without the other gives no usage at all, rather than a pair filled up with zero.
    EXPECT_EQ(TarvikMacChatRun::Shape("claude-x").usage(tarvik::json::parse(R"({"usage":{"input_tokens":3}})")),
              std::nullopt);
}

// Every recorded stream of the local server reads, through the stream decoder of its shape, to the
// whole answer it stands for.
TEST(ShapeTests, RecordedStreamsReadToTheirWholeAnswers)
{
    const struct {
        const char* model;
        const char* folder;
    } recorded[] = {{"claude-x", "anthropic"},
                    {"gpt-5.5", "chat-completions"},
                    {"grok-4-6", "responses"},
                    {"gemini-3-8-flash", "gemini"}};
    for (const auto& entry : recorded) {
        const TarvikMacChatRun::Shape shape(entry.model);
        // Opened as binary so that the line endings that separate the events reach the decoder as
        // recorded.
        std::ifstream file(shapeReplays / entry.folder / "default.sse", std::ios::binary);
        std::stringstream stream;
        stream << file.rdbuf();
        TarvikStreamedAnswer answer(tarvik::wire::decoderOf(shape.kind()));
        answer.accept(stream.str());
        // A prefix is enough, since the assembled reply may go on past the whole answer. The first
        // test pins the expected text to a full sentence, so this prefix cannot be empty.
        EXPECT_TRUE(answer.assembler().reply().text.starts_with(shape.text(shapeFixture(entry.folder))))
            << entry.folder;
    }
}

} // namespace
