/*
 * Checks the readers that pick fields out of a JSON reply while it is still arriving. Some are
 * pure functions that take all the text so far; others keep their place and are handed longer and
 * longer prefixes of one text. The first tests pin the pure readers with fixed cases, and the
 * later ones use those as the measure for the readers with state, cutting the same texts at many
 * points. A reader with state serves one text only, so each run makes a new one.
 */
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Builder/PartialEnvelope.hpp"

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
    // The body is read from an open string too, with its complete escapes decoded: the two `\n`
    // become line breaks.
    EXPECT_EQ(Partial::body(R"({"title":"T","body":"# Deck\n\nSlide)"), "# Deck\n\nSlide");
}

TEST(PartialEnvelope, GivesTheClosedElementsOfArrays)
{
    EXPECT_EQ(Partial::plan(R"({"plan":["One", "Two\"s", "Thr)"), (std::vector<std::string>{"One", "Two\"s"}));
    EXPECT_EQ(Partial::plan(R"({"plan":["One"], "todos":["Later"]})"), (std::vector<std::string>{"One"}));
    EXPECT_EQ(Partial::todos(R"({"plan":["One"], "todos":["Later"]})"), (std::vector<std::string>{"Later"}));
    EXPECT_TRUE(Partial::plan(R"({"thought":"x"})").empty());
    EXPECT_TRUE(Partial::plan(R"({"plan":"One"})").empty());

    // Only the middle beat survives: the first has a number for its text and the last has not
    // closed.
    const auto beats = Partial::narration(R"({"narration":[{"text":3},{"text":"Hi","made":"Home"},{"made":"Li)");
    EXPECT_EQ(beats, (std::vector<TarvikNarrationBeat>{{"Hi", "Home"}}));

    // Four kinds of entry: a complete one whose leading `./` is dropped, one with empty contents,
    // one whose path is a number and one still open. The empty one is missing from the files but
    // its path is listed; the last two appear in neither.
    const std::string files = R"({"files":[{"path":"./src/App.tsx","contents":"export {}"},)"
                              R"({"path":"a","contents":""},{"path":3,"contents":"x"},{"path":"b","conte)";
    EXPECT_EQ(Partial::files(files), (std::vector<TarvikSourceFile>{{"src/App.tsx", "export {}"}}));
    EXPECT_EQ(Partial::filePaths(files), (std::vector<std::string>{"src/App.tsx", "a"}));
    // The brace inside the string must not close the object, and white space around the comma is
    // allowed.
    EXPECT_EQ(Partial::objects("files", R"({"files":[{"a":"}"} , {"b":1}])"),
              (std::vector<std::string>{R"({"a":"}"})", R"({"b":1})"}));
}

TEST(PartialEnvelope, GivesTheDocumentOnlyOnceItIsClosed)
{
    // The name holds a closing brace, so a reader that counted braces inside strings would end the
    // document too early.
    const std::string whole = R"({"name":"Hab}its","screens":[{"id":"home"}]})";
    const std::string reply = R"(Here: {"thought":"t","document" : )" + whole + R"(,"files":[]})";
    for (std::size_t cut = 0; cut < reply.size(); ++cut) {
        const auto document = Partial::documentJSON(reply.substr(0, cut));
        // `cut` is the length of the prefix, so the document appears exactly when its last brace
        // is in. If it began at byte 40 and were 45 long, a cut at 84 would give nothing and one
        // at 85 all of it.
        if (cut < reply.find(whole) + whole.size())
            EXPECT_FALSE(document) << cut;
        else
            EXPECT_EQ(document, whole) << cut;
    }

    // The first closed `name` inside the document is taken, even one belonging to a collection,
    // which is how `habits` wins over the app's name. A name outside the document never counts,
    // and one of blanks alone counts as none.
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
    // Longer than the 49 characters that are kept, so the case below shows the shortening.
    const std::string sixty(60, 'x');
    // Unlike the reader above, this one takes a name that is still open. The document's name is
    // preferred, and the outer one serves when the document is not an object. Escapes are not
    // decoded: `\n` loses only its backslash, and an escaped quote ends the name.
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
    // This one takes the first `name` in the text, whichever object it belongs to.
    EXPECT_EQ(TarvikReveal::extractName(R"({"name":"Outer","document":{"name":"Inner"}})"), "Outer");
}

} // namespace

namespace streamed_readers {

// The prefixes of `text` a stream cut into pieces of `step` bytes delivers, the whole text last.
std::vector<std::string_view> piecesSoFar(std::string_view text, std::size_t step)
{
    // The views point into the caller's text, which must outlive them.
    std::vector<std::string_view> prefixes;
    // Stops short of the full length so that the whole text, added after the loop, comes only
    // once: 6 bytes in steps of 3 give 3 and 6, and 20 bytes in steps of 7 give 7, 14 and 20. The
    // step must not be zero, or the loop would not end.
    for (std::size_t length = step; length < text.size(); length += step)
        prefixes.push_back(text.substr(0, length));
    prefixes.push_back(text);
    return prefixes;
}

// Steps of 1 cut after every byte, also inside escapes and multi-byte characters, while the longer
// ones hand over several at once.
constexpr std::size_t steps[] = {1, 2, 3, 7, 20};

// After every piece, the reader that keeps its place gives what the pure reader gives for the text so
// far: escapes, surrogate pairs and multi-byte characters cut anywhere, white space of several bytes
// between key and value, and strings the strict reader refuses.
TEST(StreamedReaders, TheOpenStringReaderGivesWhatThePureReaderGivesAfterEveryPiece)
{
    const std::string texts[] = {
        R"({"thought":"x","body":"Line one\nTab\t\"quoted\" caf\u00e9 é 😀 \ud83d\ude00 back\\\\slash\/ end"})",
        "{\"title\":\"T\",\"body\"\xC2\xA0:\xE3\x80\x80\"deck \\u00e9\\\\\\\\\" }",
        R"({"body": null, "x": {"body":"later"}})",
        "{\"body\":\"raw\nbreak and more\"}",
        R"({"body":"bad \q escape then more"})",
        R"({"body":"lone \ud83dx and more"})",
        R"({"body":"low first \ude00 then"})",
        R"({"body":"cut \u00)",
        R"({"body":"ends in an escape \u")",
        "{\"bo\"\"body\":\"ill \xE2\x28\xA1 formed\"}",
        "prose first {\"body\" x \"body\": \"never\"}",
    };
    for (const std::string& text : texts)
        for (const std::size_t step : steps) {
            SCOPED_TRACE(text + " in pieces of " + std::to_string(step));
            // New for every step size: a reader that has reached the end of a text cannot start
            // again from a short prefix.
            Partial::OpenStringReader reader("body");
            for (const std::string_view soFar : piecesSoFar(text, step)) {
                const auto streamed = reader.read(soFar);
                EXPECT_EQ(streamed ? std::optional<std::string>(*streamed) : std::nullopt,
                          Partial::openString("body", soFar))
                    << "after " << soFar.size() << " bytes";
            }
        }
}

// The name comes once, as soon as it has closed, and is the document's own name for the whole reply;
// a name key before the document or inside one of its collections, a long name, a character joined
// to the last one kept or a reply without a document change nothing about that.
TEST(StreamedReaders, TheNameWatchGivesTheWholeNameOnce)
{
    const std::string longName(60, 'n');
    // The accent joins the `e` before it, so 48 letters and this pair make 49 characters, though
    // they take 51 bytes. The limit counts characters, and only the `zz` is dropped.
    const std::string decomposed = std::string(48, 'a') + "e\xCC\x81zz";
    const struct {
        std::string text;
        std::optional<std::string> name;
    } cases[] = {
        {R"({"thought":"t","questions":[{"name":"Q"}],"document" :
            { "name" : " Habit Tracker ", "screens": []}})",
         "Habit Tracker"},
        {R"({"document":{"collections":[{"name":"appointments","rows":[]}],"screens":[{"name":"home"}],)"
         R"("name":"Pampered Paws","theme":{}}})",
         "Pampered Paws"},
        {R"({"document":{"name":")" + longName + R"("}})", std::string(49, 'n')},
        {R"({"document":{"name":")" + decomposed + R"("}})", std::string(48, 'a') + "e\xCC\x81"},
        {R"({"document":{"name":"Caf)"
         "e\xCC\x81"
         R"("}})",
         "Caf\x65\xCC\x81"},
        {R"({"document":{"name":"   "}})", std::nullopt},
        {R"({"name":"Plan only","questions":[]})", std::nullopt},
    };
    for (const auto& c : cases)
        for (const std::size_t step : steps) {
            SCOPED_TRACE(c.text + " in pieces of " + std::to_string(step));
            TarvikReveal::NameWatch watch;
            std::vector<std::string> given;
            for (const std::string_view soFar : piecesSoFar(c.text, step))
                if (auto name = watch.read(soFar)) {
                    // Compared at the very piece on which the name is given, so the watch has to
                    // agree with the pure reader there and not only at the end.
                    EXPECT_EQ(name, TarvikReveal::documentOwnName(soFar));
                    given.push_back(std::move(*name));
                }
            // The whole list is compared, so a name given twice fails, and so does any name for a
            // reply that should have none.
            EXPECT_EQ(given, c.name ? std::vector<std::string>{*c.name} : std::vector<std::string>{});
            if (c.name) {
                EXPECT_EQ(TarvikReveal::documentOwnName(c.text), c.name);
            }
        }
}

} // namespace streamed_readers

// Every text is cut at each character and fed as it grows: at every point the reader gives what
// reading the whole text so far gives.
TEST(StreamedReaders, TheOpenStringReaderGivesWhatThePureReaderGivesAtEveryCharacter)
{
    const std::string texts[] = {
        R"({"thought": "a \"body\" here", "body": "# Title\n\nSaid \"hi\", a tab\t, a slash \\ \/ and )"
        R"(\u00e9 \ud83d\ude00 done", "title": "x"} and "body": "later")",
        "{\"body\":\u00a0\u2003: \"after unusual spaces\"}",
        R"({"body": null, "then": {"body": "not this one"}})",
        "{\"body\": \"a raw\nline break\"}",
        R"({"body": "a bad \x escape"})",
        R"({"body": "a lone \ude00 low half"})",
        R"({"body": "a high half \ud83d then \n no low half"})",
        R"({"body": "", "thought": "empty"})",
        R"({"body": "\u0000 and \\\\\\ three"})",
        R"(no key at all, "bod" "y")",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Cuts between whole characters, where the test above cuts between bytes; a letter with
        // its joined marks is added in one go.
        const auto characters = tarvik::text::graphemes(text);
        TarvikPartialEnvelope::OpenStringReader reader("body");
        std::string prefix;
        for (const std::string_view character : characters) {
            prefix += character;
            // The prefix is one growing string whose storage may move between reads, so the reader
            // has to remember positions and not views into it.
            const auto read = reader.read(prefix);
            const auto expected = TarvikPartialEnvelope::openString("body", prefix);
            // Fatal, because once the reader has gone astray the later prefixes would most likely
            // repeat the same failure. The result is copied into an optional so that both sides
            // compare by value.
            ASSERT_EQ(read ? std::optional<std::string>(*read) : std::nullopt, expected) << "after " << prefix;
        }
    }
}
