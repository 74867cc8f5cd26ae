/*
 * Fixes how a brain document is read from JSON and written back: which keys are required, which
 * values are refused, and which fields are left out when absent. Most cases start from
 * fullDocument(), change one thing in it, and decode the result with read(), so a failure points
 * at that one change. Beside the coding, the tests cover equality of brains, the id of an edge,
 * when an intent is empty, and when a prediction counts as complete.
 */
#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

// Named, so that its helpers stay apart from other test files built in the same unit.
namespace brain_document_tests {

using tarvik::json::Value;

// A brain document with one record of every kind, as text so that each case can bend one key.
Value fullDocument()
{
    return tarvik::json::parse(R"({
      "brainFormat": 1, "projectID": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "name": "atlas", "updatedAt": 10.5,
      "intent": {"product": "p", "user": "u", "business": "b", "nonGoals": ["n"],
                 "provenance": {"kind": "stated", "at": 1, "inputs": []}},
      "dna": {"stack": {"language": "swift"}, "rules": ["r"], "rejected": [],
              "provenance": {"kind": "inferred", "at": 1, "inputs": []}},
      "constraints": [{"id": "c-1", "group": "security", "statement": "s",
                       "check": {"forbidPath": {"_0": "secrets/**"}},
                       "provenance": {"kind": "stated", "at": 1, "inputs": []}}],
      "decisions": [{"id": "d-1", "title": "t", "status": "active", "date": 0, "why": "w", "alternatives": [],
                     "consequences": [], "components": ["a"], "provenance": {"kind": "stated", "at": 1, "inputs": []}}],
      "components": [{"id": "a", "name": "A", "kind": "ui", "summary": "", "paths": ["a.ts"], "tests": [],
                      "decisions": [], "provenance": {"kind": "derived", "at": 1, "fingerprint": "sha256:x",
                                                      "inputs": ["a.ts"]}}],
      "edges": [{"from": "a", "to": "b", "kind": "depends", "evidence": ["a.ts:1"],
                 "provenance": {"kind": "derived", "at": 1, "inputs": ["a.ts"]}}],
      "evolution": [{"id": "0f9a3c1e-0000-4000-8000-00000000000a", "at": 3, "kind": "change", "intent": "i",
                     "predicted": {"components": 1, "tests": 0, "risk": "guarded"},
                     "actual": {"filesChanged": 1, "testsRun": 2, "testsFailed": 0, "regressions": 0,
                                "unpredicted": []},
                     "decisions": [], "outcome": "verified"}]
    })");
}

TarvikBrain read(const Value& document)
{
    return tarvik::json::decode<TarvikBrain>(document);
}

TEST(BrainDocumentTest, ReadsEveryRecordAndWritesItBackTheSame)
{
    const TarvikBrain brain = read(fullDocument());
    // The document gives the UUID in lower case; it is kept and written in upper case, so the
    // written text differs from the source while the value is the same.
    EXPECT_EQ(brain.projectID.string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    ASSERT_TRUE(brain.constraints.front().check);
    EXPECT_EQ(*brain.constraints.front().check,
              (TarvikConstraintCheck{TarvikConstraintCheck::Kind::forbidPath, "secrets/**"}));
    EXPECT_EQ(brain.evolution.front().predicted->risk, "guarded") << "any risk text is kept";
    EXPECT_EQ(brain.evolution.front().id.string(), "0F9A3C1E-0000-4000-8000-00000000000A");
    const Value written = tarvik::json::encode(brain);
    EXPECT_EQ(written["projectID"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(written["constraints"][0]["check"], tarvik::json::parse(R"({"forbidPath":{"_0":"secrets/**"}})"));
    // Compares brains and not JSON, because the upper-case ids would make the two documents
    // differ.
    EXPECT_EQ(read(written), brain);
}

TEST(BrainDocumentTest, ReadsStrictlyAndKeepsWhatItMayKeep)
{
    // An empty optional stands for deleting the key. That is not the same as Value(), which is a
    // present JSON null, and the table needs both.
    const std::optional<Value> removed;
    // An optional field takes null as absent, and an unknown key is ignored. Enum texts are
    // matched exactly, case included, and lists such as alternatives must be present even if they
    // would be empty. A format number other than 1 is read too, so callers cannot take a
    // successful read as proof of the format.
    const struct {
        const char* name;
        const char* pointer;
        std::optional<Value> value;
        bool reads;
    } cases[] = {
        {"another format number", "/brainFormat", 2, true},
        {"a fractional format", "/brainFormat", 1.5, false},
        {"a format as text", "/brainFormat", "1", false},
        {"an ISO date", "/updatedAt", "2024-05-01T12:00:00Z", false},
        {"a kind in capitals", "/components/0/kind", "UI", false},
        {"an unknown edge kind", "/edges/0/kind", "uses", false},
        {"a group in capitals", "/constraints/0/group", "Security", false},
        {"an unknown outcome", "/evolution/0/outcome", "passed", false},
        {"no evolution", "/evolution", removed, false},
        {"no alternatives", "/decisions/0/alternatives", removed, false},
        {"a prediction without tests", "/evolution/0/predicted/tests", removed, false},
        {"an event id that is no UUID", "/evolution/0/id", "event-1", false},
        {"a null source reference", "/sourceRef", Value(), true},
        {"a null prediction", "/evolution/0/predicted", Value(), true},
        {"a null check", "/constraints/0/check", Value(), true},
        {"an extra key", "/components/0/colour", "blue", true},
    };
    for (const auto& c : cases) {
        Value document = fullDocument();
        // Assigning through the pointer creates a key that is not there yet, which is how
        // "sourceRef" and "colour" get into the document. Deletion has to go through the parent,
        // because a key is erased from the object that holds it.
        const Value::json_pointer pointer(c.pointer);
        if (c.value)
            document[pointer] = *c.value;
        else
            document[pointer.parent_pointer()].erase(pointer.back());
        // The later checks need a written document, so a refused case ends here.
        if (!c.reads) {
            EXPECT_THROW(read(document), tarvik::json::DecodeError) << c.name;
            continue;
        }
        const Value written = tarvik::json::encode(read(document));
        // Holds for each case that reads: the source reference is either missing or null in all of
        // them, and neither may come out as a key.
        EXPECT_FALSE(written.contains("sourceRef")) << c.name;
        EXPECT_FALSE(written["components"][0].contains("colour")) << c.name;
        // The number is carried through: a document of format 2 is written as 2 and not turned
        // into 1.
        EXPECT_EQ(written["brainFormat"], document["brainFormat"]) << c.name;
        // Works in both directions: a null prediction must vanish from the output, and a present
        // one must still be there.
        EXPECT_EQ(written["evolution"][0].contains("predicted"), document["evolution"][0]["predicted"] != Value())
            << c.name;
        EXPECT_EQ(written["constraints"][0].contains("check"), document["constraints"][0]["check"] != Value())
            << c.name;
    }
}

TEST(BrainDocumentTest, AConstraintCheckHoldsExactlyOneCase)
{
    const auto check = [](const char* text) {
        return tarvik::json::decode<TarvikConstraintCheck>(tarvik::json::parse(text));
    };
    // An unknown key beside the one known case is not counted.
    EXPECT_EQ(check(R"({"forbidSymbol":{"_0":"eval"},"note":1})"),
              (TarvikConstraintCheck{TarvikConstraintCheck::Kind::forbidSymbol, "eval"}));
    // Two known cases and none at all fail in the same way, with the same kind and detail.
    for (const char* bad : {R"({"forbidPath":{"_0":"a"},"forbidSymbol":{"_0":"b"}})", "{}"}) {
        try {
            check(bad);
            ADD_FAILURE() << bad;
        } catch (const tarvik::json::DecodeError& failure) {
            EXPECT_EQ(failure.kind, tarvik::json::DecodeError::Kind::typeMismatch);
            EXPECT_EQ(failure.detail, "Invalid number of keys found, expected one.");
        }
    }
    // The case name alone is not enough: its value "_0" has to be present and be a text.
    EXPECT_THROW(check(R"({"forbidPath":{}})"), tarvik::json::DecodeError);
    EXPECT_THROW(check(R"({"forbidPath":{"_0":7}})"), tarvik::json::DecodeError);
}

TEST(BrainDocumentTest, OptionalFieldsAreLeftOutAndEmptyListsKept)
{
    // The fourth value is the decision this one replaces, left empty here, and the last is a
    // default provenance. The expected text shows what that default is: stated, at 0, with no
    // inputs.
    const TarvikDecision decision{
        "d-1", "t", TarvikDecisionStatus::superseded, std::nullopt, tarvik::Date{0}, "w", {}, {}, {}, {}};
    // Compared as text, which fixes the order of the keys and the form of a whole date, 0.0 and
    // not 0.
    EXPECT_EQ(tarvik::json::dump(tarvik::json::encode(decision)),
              R"({"id":"d-1","title":"t","status":"superseded","date":0.0,"why":"w","alternatives":[],)"
              R"("consequences":[],"components":[],"provenance":{"kind":"stated","at":0.0,"inputs":[]}})");
    const TarvikEvolutionEvent event{.intent = "i"};
    const Value written = tarvik::json::encode(event);
    for (const char* key : {"sourceRef", "predicted", "actual"})
        EXPECT_FALSE(written.contains(key)) << key;
    EXPECT_EQ(written["decisions"], Value::array());
}

TEST(BrainDocumentTest, EqualityEdgeIdsAndEmptyIntents)
{
    TarvikBrain one = read(fullDocument());
    TarvikBrain later = one;
    // The update time takes part in equality, so two brains with the same content saved a second
    // apart are different.
    later.updatedAt = one.updatedAt.adding(1);
    EXPECT_NE(one, later);
    TarvikBrain stacked = one;
    // The stack is compared by content: the order in which its entries were put in makes no
    // difference.
    stacked.dna.stack = {{"platform", "mac"}, {"language", "swift"}};
    TarvikBrain stackedOtherWay = one;
    stackedOtherWay.dna.stack["language"] = "swift";
    stackedOtherWay.dna.stack["platform"] = "mac";
    EXPECT_EQ(stacked, stackedOtherWay);

    TarvikEdge edge{"a", "b", TarvikEdgeKind::depends, {"x.ts:1"}, {}};
    EXPECT_EQ(edge.id(), "a->b:depends");
    // The id is built from the two ends and the kind, so new evidence keeps it. It also means two
    // edges that share all three have the same id.
    edge.evidence = {"y.ts:9"};
    EXPECT_EQ(edge.id(), "a->b:depends");

    // Where an intent came from does not count as content, so one with just a provenance is empty.
    // A single space does count, since nothing is trimmed.
    EXPECT_TRUE((TarvikIntent{"", "", "", {}, TarvikProvenance::stated({}, "x")}.isEmpty()));
    EXPECT_FALSE((TarvikIntent{" ", "", "", {}, {}}.isEmpty()));
}

TEST(EvolutionEventTest, PredictionIsCompleteOnlyWithBothSides)
{
    // The answer has three states. With both sides present it depends on the list of unpredicted
    // components: empty gives true, one entry gives false. With either side missing there is
    // nothing to judge and the result is empty, which a caller must not take for false.
    const TarvikPrediction predicted{1, 1, "low"};
    const struct {
        std::optional<TarvikPrediction> predicted;
        std::optional<TarvikActual> actual;
        std::optional<bool> complete;
    } cases[] = {
        {predicted, TarvikActual{}, true},
        {predicted, TarvikActual{1, 1, 0, 0, {"b"}}, false},
        {predicted, std::nullopt, std::nullopt},
        {std::nullopt, TarvikActual{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ((TarvikEvolutionEvent{.predicted = c.predicted, .actual = c.actual}.predictionWasComplete()),
                  c.complete);
}

} // namespace brain_document_tests
