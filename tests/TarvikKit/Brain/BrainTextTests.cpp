/*
 * Holds TarvikBrainText to the shared JSON coding, which serves here as the measure of what is
 * right. Writing must give the same bytes, and reading must give the same brain or the same
 * refusal. read() takes any document, while readWritten() is a fast way that may return nothing
 * and leave the work to the shared coding. The tests change a full brain, or its written text, in
 * one place, run both codings on it and compare. Text that is not UTF-8 is the exception: the
 * shared coding is no measure for it, and the name itself has to survive the round trip.
 */
#include "TarvikKit/Brain/BrainText.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

// Named, so that its helpers stay apart from other test files built in the same unit.
namespace brain_text_tests {

using tarvik::Date;

// Fills each field of a provenance, the optional ones included, so that a writer which skips one
// is caught.
TarvikProvenance derivedFrom(std::string input)
{
    return {TarvikProvenanceKind::derived, Date{100.25}, "working copy", "sha256:ab", {std::move(input)}};
}

// One record of every kind, each optional present.
TarvikBrain fullBrain()
{
    TarvikBrain brain;
    brain.projectID = *tarvik::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    brain.name = "atlas";
    brain.updatedAt = Date{10.5};
    brain.sourceRef = "abc1234";
    brain.intent = {"p", "u", "b", {"n"}, TarvikProvenance::stated(Date{1}, std::nullopt)};
    brain.dna = {{{"language", "swift"}, {"platform", "mac"}}, {"r"}, {}, {TarvikProvenanceKind::inferred, Date{2}}};
    brain.constraints = {{"c-1", TarvikConstraintGroup::security, "s",
                          TarvikConstraintCheck{TarvikConstraintCheck::Kind::forbidPath, "secrets/**"},
                          TarvikProvenance::stated(Date{1}, "abc")}};
    brain.decisions = {{"d-1",
                        "t",
                        TarvikDecisionStatus::superseded,
                        "d-0",
                        Date{0},
                        "w",
                        {"x"},
                        {"y"},
                        {"a"},
                        TarvikProvenance::stated(Date{1}, std::nullopt)}};
    brain.components = {{"a", "A", TarvikComponentKind::ui, "", {"a.ts"}, {"a.test.ts"}, {"d-1"}, derivedFrom("a.ts")},
                        {"b", "B", TarvikComponentKind::external, "", {}, {}, {}, derivedFrom("b.ts")}};
    brain.edges = {{"a", "b", TarvikEdgeKind::depends, {"a.ts:1"}, derivedFrom("a.ts")}};
    brain.evolution = {{*tarvik::Uuid::parse("0F9A3C1E-0000-4000-8000-00000000000A"),
                        Date{3},
                        TarvikEvolutionKind::change,
                        "i",
                        "def5678",
                        TarvikPrediction{1, 0, "guarded"},
                        TarvikActual{1, 2, 0, 0, {"b"}},
                        {"d-1"},
                        TarvikEvolutionOutcome::verified}};
    return brain;
}

std::string sharedWriting(const TarvikBrain& brain)
{
    return tarvik::json::dump(tarvik::json::encode(brain));
}

// What the shared coding makes of a text: the brain, or where and why it refuses it.
struct Reading {
    std::optional<TarvikBrain> brain;
    std::string refusal;

    static Reading of(const std::function<TarvikBrain()>& read)
    {
        try {
            return {read(), {}};
        } catch (const tarvik::json::DecodeError& failure) {
            // Path and detail are joined, so the comparison also demands that both readers blame
            // the same place.
            return {std::nullopt, failure.path + ": " + failure.detail};
        }
    }
};

// How a written brain reads back: not at all (text JSON cannot hold), through the shared coding
// only (a zero of either sign, which the fast reading leaves to it), or the fast way too.
enum class Back { none, read, fast };

TEST(BrainTextTest, WritesByteForByteWhatTheSharedCodingWrites)
{
    // The NUL is added as a single character, because a text built from a literal would end at it.
    // The rest covers the short escapes, control characters without one, 0x7F, and characters of
    // two and four bytes.
    const std::string special = std::string("quote\" back\\ \b\f\n\r\t \x01\x1f\x7f nul ") + '\0' + " é 😀 /";
    // In the date case, 1e-7 and 1e21 call for an exponent, and 0.1 + 0.2 needs 17 digits to come
    // back as the same double. NaN and infinity have no form in JSON, so for them just the written
    // bytes are compared. The counts go to both ends of the 64-bit range.
    const struct {
        const char* name;
        std::function<void(TarvikBrain&)> change;
        Back back;
    } cases[] = {
        {"every record", [](TarvikBrain&) {}, Back::fast},
        {"no optional present",
         [](TarvikBrain& brain) {
             brain.sourceRef.reset();
             brain.constraints.front().check.reset();
             brain.decisions.front().supersedes.reset();
             brain.evolution.front() = TarvikEvolutionEvent{};
             brain.components.front().provenance = {};
         },
         Back::fast},
        {"nothing at all", [](TarvikBrain& brain) { brain = TarvikBrain{}; }, Back::fast},
        {"escapes and wide characters",
         [&](TarvikBrain& brain) {
             brain.name = special;
             brain.dna.stack = {{special, special}, {"", ""}};
             brain.edges.front().evidence = {special, "\"", "\\"};
         },
         Back::fast},
        {"dates of every form",
         [](TarvikBrain& brain) {
             brain.updatedAt = Date{0};
             brain.decisions.front().date = Date{-0.0};
             brain.evolution.front().at = Date{1e-7};
             brain.components[0].provenance.at = Date{1e21};
             brain.components[1].provenance.at = Date{787000000.1234567};
             brain.edges.front().provenance.at = Date{-5.5};
             brain.intent.provenance.at = Date{123456789012345678.0};
             brain.dna.provenance.at = Date{0.1 + 0.2};
         },
         Back::read},
        {"dates JSON cannot hold",
         [](TarvikBrain& brain) {
             brain.updatedAt = Date{std::numeric_limits<double>::quiet_NaN()};
             brain.evolution.front().at = Date{std::numeric_limits<double>::infinity()};
         },
         Back::none},
        {"extreme counts",
         [](TarvikBrain& brain) {
             brain.brainFormat = std::numeric_limits<std::int64_t>::min();
             brain.evolution.front().predicted->components = std::numeric_limits<std::int64_t>::max();
             brain.evolution.front().actual->regressions = -1;
         },
         Back::fast},
    };
    for (const auto& c : cases) {
        TarvikBrain brain = fullBrain();
        c.change(brain);
        const std::string written = TarvikBrainText::write(brain);
        // Runs before the split by kind, so even a brain that cannot be read back must be written
        // like the shared coding writes it.
        EXPECT_EQ(written, sharedWriting(brain)) << c.name;
        if (c.back == Back::none)
            continue;
        EXPECT_EQ(TarvikBrainText::read(written), brain) << c.name;
        // read() alone would not notice if the fast way gave up, since it falls back to the shared
        // coding. This asks the fast way directly; Back::read makes no claim about it.
        if (c.back == Back::fast) {
            EXPECT_EQ(TarvikBrainText::readWritten(written), brain) << c.name << ": read the fast way";
        }
    }
}

// A file's name is bytes: one that is not UTF-8 is named in the document so that it reads back as
// the same name by either reader, and any other text stays as the shared coding writes it.
TEST(BrainTextTest, TextThatIsNotUtf8ReadsBackAsItWas)
{
    const std::string nul(1, '\0');
    // The bytes fail in different ways: a stray continuation byte, a sequence cut off at the end,
    // an encoded surrogate, an overlong form, and bytes that cannot start a character. The last
    // three names hold NULs. "BB" after a NUL is valid text, but it looks like the escape the
    // writer uses for a byte, so it must come back as the three characters it is and not as 0xBB.
    const std::string names[] = {
        "src/st\xBBore.ts",
        "cut \xC3",
        "lone \xFF byte and \xED\xA0\x80 a surrogate and \xC0\xAF overlong",
        "k\xE2\x82",
        "\xF5\xFF\x80",
        "bad \xBB then a nul" + nul + "BB",
        "a nul that reads as an escape " + nul + "BB",
        "nuls " + nul + nul + "0" + nul + "0g" + nul,
    };
    for (const std::string& name : names) {
        TarvikBrain brain = fullBrain();
        // The name is put in as a plain text, an id, a list element, and both key and value of a
        // map, since each could be written by a different path.
        brain.name = name;
        brain.components.front().id = name;
        brain.components.front().paths = {name, "plain.ts"};
        brain.edges.front().from = name;
        brain.dna.stack = {{name, name}};
        const std::string written = TarvikBrainText::write(brain);
        // The written document has to be real JSON, readable by any parser, although the name in
        // it is not UTF-8.
        ASSERT_TRUE(tarvik::json::parseOrNothing(written)) << written;
        EXPECT_EQ(TarvikBrainText::read(written), brain) << written;
        EXPECT_EQ(TarvikBrainText::readWritten(written), brain) << written;
        // The slow way too: a key given twice leaves the document to the shared coding.
        const std::string repeated = "{\"name\":\"earlier\"," + written.substr(1);
        // Makes sure the fast way really declines here; otherwise the next check would not test
        // the slow one.
        ASSERT_EQ(TarvikBrainText::readWritten(repeated), std::nullopt);
        EXPECT_EQ(TarvikBrainText::read(repeated), brain) << written;
    }
    TarvikBrain ordinary = fullBrain();
    // Valid UTF-8, and a NUL not followed by hex digits, need no special treatment, so the bytes
    // match the shared coding again.
    ordinary.components.front().id = "src/st\xC3\xA9ore.ts";
    ordinary.name = "nul " + nul + " then text";
    EXPECT_EQ(TarvikBrainText::write(ordinary), sharedWriting(ordinary)) << "a UTF-8 name is written as it is";
}

TEST(BrainTextTest, ReadsEveryDocumentAsTheSharedCodingReadsIt)
{
    const std::string written = TarvikBrainText::write(fullBrain());
    // Inside the document's object, a component list and a component: 512 levels in all.
    std::string deep = "[]";
    for (int depth = 1; depth < 509; ++depth)
        deep = "[" + deep + "]";
    // Some neighbours differ by very little. 1.0 passes as a whole number and 1.5 does not;
    // 9223372036854775808 is one above the largest signed 64-bit value. A huge integer is fine
    // under a key that is ignored, but a wrong type or a bad byte in a known field is refused.
    // White space and a byte order mark around the document are accepted, while a NUL or a second
    // value after it is not.
    const struct {
        const char* name;
        // A case may give the whole written document here, which then is replaced from start to
        // end; that is how text is put around it.
        std::string from; // the first place of this text in the written document …
        std::string to;   // … takes this one
        bool reads;
    } cases[] = {
        {"another format number", R"("brainFormat":1,)", R"("brainFormat":2,)", true},
        {"a negative format number", R"("brainFormat":1,)", R"("brainFormat":-1,)", true},
        {"a whole format with a fraction part", R"("brainFormat":1,)", R"("brainFormat":1.0,)", true},
        {"a fractional format", R"("brainFormat":1,)", R"("brainFormat":1.5,)", false},
        {"a format as text", R"("brainFormat":1,)", R"("brainFormat":"1",)", false},
        {"a format beyond 64 bits", R"("brainFormat":1,)", R"("brainFormat":9223372036854775808,)", false},
        {"an ISO date", R"("updatedAt":10.5)", R"("updatedAt":"2024-05-01T12:00:00Z")", false},
        {"a whole date", R"("updatedAt":10.5)", R"("updatedAt":7)", true},
        {"a date of minus zero", R"("updatedAt":10.5)", R"("updatedAt":-0)", true},
        {"a date of minus zero point zero", R"("updatedAt":10.5)", R"("updatedAt":-0.0)", true},
        {"a date with an exponent", R"("updatedAt":10.5)", R"("updatedAt":1.05E1)", true},
        {"a date beyond a double", R"("updatedAt":10.5)", R"("updatedAt":1e400)", false},
        {"a null date", R"("updatedAt":10.5)", R"("updatedAt":null)", false},
        {"a kind in capitals", R"("kind":"ui")", R"("kind":"UI")", false},
        {"an unknown edge kind", R"("kind":"depends")", R"("kind":"uses")", false},
        {"an unknown outcome", R"("outcome":"verified")", R"("outcome":"passed")", false},
        {"no evolution", R"("evolution":[)", R"("evolutions":[)", false},
        {"no name", R"("name":"atlas")", R"("title":"atlas")", false},
        {"a name that is a number", R"("name":"atlas")", R"("name":7)", false},
        {"a path that is null", R"("paths":["a.ts"])", R"("paths":[null])", false},
        {"paths as one text", R"("paths":["a.ts"])", R"("paths":"a.ts")", false},
        {"a prediction without tests", R"("tests":0,)", R"("tested":0,)", false},
        {"an event id that is no UUID", R"("id":"0F9A3C1E-0000-4000-8000-00000000000A")", R"("id":"event-1")", false},
        {"a lower-case UUID", R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")", R"("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")",
         true},
        {"a null source reference", R"("sourceRef":"abc1234")", R"("sourceRef":null)", true},
        {"a null prediction", R"("predicted":{"components":1,"tests":0,"risk":"guarded"})", R"("predicted":null)",
         true},
        {"a null check", R"("check":{"forbidPath":{"_0":"secrets/**"}})", R"("check":null)", true},
        {"a check with two cases", R"({"forbidPath":{"_0":"secrets/**"}})",
         R"({"forbidPath":{"_0":"secrets/**"},"forbidSymbol":{"_0":"eval"}})", false},
        {"a check with no case", R"({"forbidPath":{"_0":"secrets/**"}})", R"({"note":{"_0":"secrets/**"}})", false},
        {"a check beside an unknown key", R"({"forbidPath":{"_0":"secrets/**"}})",
         R"({"forbidPath":{"_0":"secrets/**"},"note":1})", true},
        {"a check without its value", R"({"_0":"secrets/**"})", R"({})", false},
        {"an extra key", R"("name":"A",)", R"("name":"A","colour":"blue",)", true},
        {"an extra key holding a huge integer", R"("name":"A",)", R"("name":"A","n":123456789012345678901234567890,)",
         true},
        {"a repeated key", R"("name":"atlas")", R"("name":"first","name":"atlas")", true},
        {"a repeated stack key", R"("language":"swift")", R"("language":"rust","language":"swift")", true},
        {"keys in another order", R"({"id":"a","name":"A",)", R"({"name":"A","id":"a",)", true},
        {"a text with escapes", R"("name":"atlas")", R"("name":"at\u006cas \ud83d\ude00 \n\/")", true},
        {"a lone surrogate escape", R"("name":"atlas")", R"("name":"\ud800")", false},
        {"a raw byte that is not UTF-8", R"("name":"atlas")", "\"name\":\"at\xFFlas\"", false},
        {"a raw control character", R"("name":"atlas")", "\"name\":\"at\tlas\"", false},
        {"a NUL byte after the document", written, written + std::string(1, '\0'), false},
        {"text after the document", written, written + "{}", false},
        {"spaces around the document", written, " \n" + written + "\t ", true},
        {"a byte order mark", written, "\xEF\xBB\xBF" + written, true},
        {"nesting at the deepest allowed", R"("name":"A",)", R"("name":"A","n":)" + deep + ",", true},
        {"nesting one deeper", R"("name":"A",)", R"("name":"A","n":[)" + deep + "],", false},
        {"an array at the top", written, "[" + written + "]", false},
    };
    for (const auto& c : cases) {
        std::string text = written;
        const auto at = text.find(c.from);
        // Without this check, a change in the written form would leave a case testing the
        // unchanged document.
        ASSERT_NE(at, std::string::npos) << c.name;
        text.replace(at, c.from.size(), c.to);
        const Reading shared = Reading::of(
            [&] { return tarvik::json::decode<TarvikBrain>(tarvik::json::parse(text)); });
        const Reading ours = Reading::of([&] { return TarvikBrainText::read(text); });
        // The flag in the table is checked against the shared coding. Our reader is then compared
        // with that result, so the two cannot agree on a wrong answer unnoticed.
        EXPECT_EQ(shared.brain.has_value(), c.reads) << c.name << ": " << shared.refusal;
        EXPECT_EQ(ours.brain, shared.brain) << c.name;
        // Both texts are empty when a document is read, so this also holds for the accepted cases.
        EXPECT_EQ(ours.refusal, shared.refusal) << c.name;
        // For a refused document the fast way has to return nothing, because it has no means of
        // saying why. For an accepted one it may do either, and nothing is claimed here.
        if (!c.reads) {
            EXPECT_EQ(TarvikBrainText::readWritten(text), std::nullopt) << c.name << ": read the fast way";
        }
        if (ours.brain && shared.brain) {
            // Writing both brains again shows what equality can hide: 0.0 and -0.0 compare equal
            // as doubles, but are written differently.
            EXPECT_EQ(TarvikBrainText::write(*ours.brain), sharedWriting(*shared.brain)) << c.name;
        }
    }
}

} // namespace brain_text_tests
