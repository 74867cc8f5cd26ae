/*
 * Checks how values are read from a JSON reply that may stop at any character, as it does while
 * still arriving. Running text such as the thought can be read while its string is open, array
 * elements count only once closed, and the document only when its last brace is there. Each test
 * passes in cut-off text and compares what comes back, with no state shared between tests.
 */
#include "TarvikUI/Builder/PartialEnvelope.hpp"

#include <gtest/gtest.h>

namespace {

namespace Partial = TarvikPartialEnvelope;

TEST(PartialEnvelope, ReadsTheThoughtWhileItIsStillOpen)
{
    const struct {
        std::string text;
        std::optional<std::string> thought;
    } cases[] = {
        {R"({"thought": "Planning a habit)", "Planning a habit"},
        {R"({"thought":"Planning a habit\)", "Planning a habit"},
        {R"({"thought":"Planning a habit\\)", "Planning a habit"},
        {R"({"thought":"Planning \u00e)", std::nullopt},
        {R"({"thought":"Done \"here\"", "plan":[)", "Done \"here\""},
        {R"({"thought":"Caf\u00e9)", "Café"},
        {R"({"thought": null, "x": {"thought":"later"}})", std::nullopt},
        {R"({"thought":")", std::nullopt},
        {"{\"thought\":\"line\nbreak", std::nullopt},
        {R"({"plan":["a"]})", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Partial::thought(c.text), c.thought) << c.text;
    EXPECT_EQ(Partial::body(R"({"title":"T","body":"# Deck\n\nSlide)"), "# Deck\n\nSlide");
}

TEST(PartialEnvelope, GivesTheClosedElementsOfArrays)
{
    EXPECT_EQ(Partial::plan(R"({"plan":["One", "Two\"s", "Thr)"), (std::vector<std::string>{"One", "Two\"s"}));
    EXPECT_EQ(Partial::plan(R"({"plan":["One"], "todos":["Later"]})"), (std::vector<std::string>{"One"}));
    EXPECT_EQ(Partial::todos(R"({"plan":["One"], "todos":["Later"]})"), (std::vector<std::string>{"Later"}));
    EXPECT_TRUE(Partial::plan(R"({"thought":"x"})").empty());
    EXPECT_TRUE(Partial::plan(R"({"plan":"One"})").empty());

    // The first object has a number for its text and the third is still open, so only the middle
    // one becomes a beat.
    const auto beats = Partial::narration(R"({"narration":[{"text":3},{"text":"Hi","made":"Home"},{"made":"Li)");
    EXPECT_EQ(beats, (std::vector<TarvikNarrationBeat>{{"Hi", "Home"}}));

    // An entry in files needs a closed object, a text path and contents that are not empty, so
    // only the first of the four passes, with its leading "./" removed. The list from filePaths
    // also keeps "a", whose contents are empty.
    const std::string files = R"({"files":[{"path":"./src/App.tsx","contents":"export {}"},)"
                              R"({"path":"a","contents":""},{"path":3,"contents":"x"},{"path":"b","conte)";
    EXPECT_EQ(Partial::files(files), (std::vector<TarvikSourceFile>{{"src/App.tsx", "export {}"}}));
    EXPECT_EQ(Partial::filePaths(files), (std::vector<std::string>{"src/App.tsx", "a"}));
    EXPECT_EQ(Partial::objects("files", R"({"files":[{"a":"}"} , {"b":1}])"),
              (std::vector<std::string>{R"({"a":"}"})", R"({"b":1})"}));
}

TEST(PartialEnvelope, GivesTheDocumentOnlyOnceItIsClosed)
{
    // The brace inside "Hab}its" would end the document early if braces within strings were
    // counted. The loop tries each prefix of the reply, and the first one that holds all of whole
    // must give it back unchanged.
    const std::string whole = R"({"name":"Hab}its","screens":[{"id":"home"}]})";
    const std::string reply = R"(Here: {"thought":"t","document" : )" + whole + R"(,"files":[]})";
    for (std::size_t cut = 0; cut < reply.size(); ++cut) {
        const auto document = Partial::documentJSON(reply.substr(0, cut));
        if (cut < reply.find(whole) + whole.size())
            EXPECT_FALSE(document) << cut;
        else
            EXPECT_EQ(document, whole) << cut;
    }

    // The first closed name after the document opens wins, even one nested in a collection, and is
    // trimmed. A name outside the document does not count here.
    const struct {
        std::string text;
        std::optional<std::string> name;
    } names[] = {
        {R"({"document":{"name":"  Habit Hero ","screens":[]}})", "Habit Hero"},
        {R"({"document":{"collections":[{"name":"habits"}],"name":"Habit Hero"}})", "habits"},
        {R"({"name":"Outer","document":{"name":"Inner"}})", "Inner"},
        {R"({"document":{"name":"Habit Tr)", std::nullopt},
        {R"({"name":"Outer"})", std::nullopt},
        {R"({"document":{"name":"   "}})", std::nullopt},
    };
    for (const auto& c : names)
        EXPECT_EQ(Partial::documentName(c.text), c.name) << c.text;
}

TEST(Reveal, ReadsTheNameAsFarAsItHasCome)
{
    // Unlike documentName, this reads a name still being written and falls back to the outer one
    // when the document is no object. Sixty letters come back as 49, and an escaped quote ends the
    // name.
    const std::string sixty(60, 'x');
    const struct {
        std::string text;
        std::optional<std::string> name;
    } cases[] = {
        {R"({"thought":"t","document":{"name":"Habit Tra)", "Habit Tra"},
        {R"({"document":{"name":")" + sixty + "\"}}", std::string(49, 'x')},
        {R"({"name" :  "Outer", "document" : {"screens":[], "name":"Inner"}})", "Inner"},
        {R"({"name":"Only", "document":"none"})", "Only"},
        {R"({"name":"Say \"hi\""})", "Say"},
        {R"({"name":"Line\nTwo"})", "LinenTwo"},
        {R"({"name": 3})", std::nullopt},
        {R"({"name":"   )", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikReveal::extractEnvelopeName(c.text), c.name) << c.text;
    EXPECT_EQ(TarvikReveal::extractName(R"({"name":"Outer","document":{"name":"Inner"}})"), "Outer");
}

} // namespace
