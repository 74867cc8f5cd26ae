/*
 * Fixes how run events look as JSON and as text, since both forms are compared here word for word.
 * One list with an event of each case feeds the round trip, hashing and notability tests, and its
 * order follows the index of the event variant. The remaining tests take single cases: an optional
 * field, malformed input, the one-line text form, and the record that adds an id and a time to an
 * event.
 */
#include "TarvikKit/Mission/RunEvent.hpp"

#include "../KitTesting.hpp"
#include "TarvikPlatform/Text.hpp"

#include <unordered_set>

namespace {

namespace RunEvents = TarvikRunEvents;

// One event of every case, with payloads that differ from the defaults.
std::vector<TarvikRunEvent> everyCase()
{
    // The order is part of the test: each position is compared with the event's own index, and
    // positions 0, 3 and 16 are looked up by number. A new case goes where the variant has it, and
    // the two counts of 24 rise with it.
    return {RunEvents::RunStarted{},
            RunEvents::PlanCreated{3},
            RunEvents::TaskStarted{kit::uuid(1)},
            RunEvents::TaskFinished{kit::uuid(1), TarvikWorkState::blocked("waits \"x\"")},
            RunEvents::AgentSpawned{kit::uuid(2), "engineer"},
            RunEvents::AgentFinished{kit::uuid(2)},
            RunEvents::ToolCalled{"read_file", kit::uuid(2)},
            RunEvents::ToolFailed{"edit_file", "no\nmatch"},
            RunEvents::ToolFalseSuccess{"context", "marker"},
            RunEvents::ArtifactCreated{kit::uuid(3)},
            RunEvents::ArtifactChanged{kit::uuid(3)},
            RunEvents::EvidenceRecorded{kit::uuid(4)},
            RunEvents::ApprovalRequested{"network", "fetch"},
            RunEvents::ApprovalGranted{"network"},
            RunEvents::ApprovalRefused{"network"},
            RunEvents::VerificationStarted{kit::uuid(5)},
            RunEvents::VerificationFinished{kit::uuid(5), TarvikVerificationStatus::partiallyVerified},
            RunEvents::Replanned{"again"},
            RunEvents::CheckpointWritten{1},
            RunEvents::Resumed{2},
            RunEvents::BudgetWarning{80, 100},
            RunEvents::BudgetExhausted{100},
            RunEvents::Failed{""},
            RunEvents::RunFinished{TarvikRunState::failed}};
}

} // namespace

TEST(RunEvent, EveryCaseWritesItsPayloadUnderItsCaseNameAndReadsBack)
{
    const auto events = everyCase();
    ASSERT_EQ(events.size(), 24u);
    // A set of 24 shows that no two cases compare equal, even where their payloads match:
    // ApprovalGranted and ApprovalRefused both hold just "network".
    std::unordered_set<TarvikRunEvent> distinct;
    for (std::size_t index = 0; index < events.size(); ++index) {
        const TarvikRunEvent& event = events[index];
        EXPECT_EQ(event.index(), index);
        const auto written = kit::write(event);
        // The next line reads the first key, which needs a non-empty object, so a wrong size has
        // to end the test here.
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written.begin().key(), event.caseName());
        EXPECT_EQ(kit::roundTrip(event), event) << event.caseName();
        EXPECT_EQ(std::hash<TarvikRunEvent>{}(kit::roundTrip(event)), std::hash<TarvikRunEvent>{}(event));
        distinct.insert(event);
    }
    EXPECT_EQ(distinct.size(), 24u);
    EXPECT_EQ(kit::write(events[0]), tarvik::json::parse(R"({"runStarted":{}})"));
    // Payload fields without a label are written as _0, _1 and so on. The work state nests the
    // same way, so its reason sits under a second _0 inside "blocked".
    EXPECT_EQ(kit::write(events[3]), tarvik::json::parse(R"({"taskFinished":{"_0":")" + kit::uuid(1).string() +
                                                         R"(","_1":{"blocked":{"_0":"waits \"x\""}}}})"));
    EXPECT_EQ(kit::write(events[16])["verificationFinished"]["_1"], "partiallyVerified");
}

TEST(RunEvent, AnAbsentAgentIsLeftOutAndReadsFromNullOrNothing)
{
    const TarvikRunEvent none = RunEvents::ToolCalled{"read_file", std::nullopt};
    EXPECT_EQ(kit::write(none), tarvik::json::parse(R"({"toolCalled":{"name":"read_file"}})"));
    EXPECT_EQ(kit::read<TarvikRunEvent>(R"({"toolCalled":{"name":"read_file","byAgent":null}})"), none);
    EXPECT_NE(none, TarvikRunEvent(RunEvents::ToolCalled{"read_file", kit::uuid(1)}));
    EXPECT_EQ(kit::read<TarvikRunEvent>(R"({"toolCalled":{"name":"a","byAgent":")" +
                                        tarvik::text::lowercased(kit::uuid(1).string()) + R"("}})"),
              TarvikRunEvent(RunEvents::ToolCalled{"a", kit::uuid(1)}))
        << "an identifier reads in either case";
}

TEST(RunEvent, ReadingFailsOnAnythingButOneReadableCase)
{
    // Only known case names count as keys. The first text has none, the second has two, and the
    // third has none either, because the capital R makes "RunStarted" a different name. An unknown
    // key such as "note" beside a valid case is simply ignored, as the read after this loop shows.
    for (const char* text : {R"({})", R"({"runStarted":{},"failed":{"reason":"x"}})", R"({"RunStarted":{}})"}) {
        EXPECT_EQ(kit::readFailure<TarvikRunEvent>(text).detail, "Invalid number of keys found, expected one.") << text;
    }
    EXPECT_EQ(kit::read<TarvikRunEvent>(R"({"runStarted":{},"note":1})"), TarvikRunEvent(RunEvents::RunStarted{}));
    // Each text names exactly one known case, so what fails is its payload: a missing field, an
    // array in place of an object, a fraction for a whole number, a malformed id, or an unknown
    // state name. Just the failure is checked, not its wording.
    for (const char* text : {
             R"({"taskFinished":{"_0":"00000000-0000-0000-0000-000000000001"}})",
             R"({"budgetWarning":{"spent":1}})",
             R"({"runStarted":[]})",
             R"({"checkpointWritten":{"index":1.5}})",
             R"({"agentFinished":{"_0":"not an id"}})",
             R"({"runFinished":{"_0":"done"}})",
         })
        kit::readFailure<TarvikRunEvent>(text);
}

TEST(RunEvent, TextFormShowsTheCaseAndLabelledPayloadOnOneLine)
{
    const auto id = kit::uuid(2).string();
    // Labelled fields show their name and unlabelled ones appear bare. Strings are quoted and
    // escaped, which is what keeps a reason with a line break on one line, while state names go
    // without quotes.
    const struct {
        TarvikRunEvent event;
        std::string text;
    } cases[] = {
        {RunEvents::RunStarted{}, "runStarted"},
        {RunEvents::CheckpointWritten{1}, "checkpointWritten(index: 1)"},
        {RunEvents::AgentSpawned{kit::uuid(2), "engineer"}, "agentSpawned(" + id + ", role: \"engineer\")"},
        {RunEvents::ToolCalled{"read_file", std::nullopt}, "toolCalled(name: \"read_file\", byAgent: absent)"},
        {RunEvents::ToolFailed{"edit_file", "two\nlines \"quoted\""},
         R"(toolFailed(name: "edit_file", reason: "two\nlines \"quoted\""))"},
        {RunEvents::VerificationFinished{kit::uuid(2), TarvikVerificationStatus::verified},
         "verificationFinished(" + id + ", verified)"},
        {RunEvents::TaskFinished{kit::uuid(2), TarvikWorkState::failed("x")},
         "taskFinished(" + id + ", failed(\"x\"))"},
        {RunEvents::RunFinished{TarvikRunState::completed}, "runFinished(completed)"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(entry.event.text(), entry.text);
}

TEST(RunEvent, RoutineStepsAreNotNotable)
{
    // Three cases are routine, so the other 21 must be notable. A new case is therefore expected
    // to be notable unless its name is added to this condition.
    for (const TarvikRunEvent& event : everyCase()) {
        const bool routine = event.caseName() == "toolCalled" || event.caseName() == "evidenceRecorded" ||
                             event.caseName() == "checkpointWritten";
        EXPECT_EQ(event.isNotable(), !routine) << event.caseName();
    }
}

TEST(RunRecord, IsKnownByItsIdAndReadsBack)
{
    const TarvikRunRecord record{kit::uuid(1), tarvik::Date{12.25}, RunEvents::Failed{"x"}};
    EXPECT_EQ(kit::roundTrip(record), record);
    EXPECT_NE(record, (TarvikRunRecord{kit::uuid(2), tarvik::Date{12.25}, RunEvents::Failed{"x"}}));
    // An id and an event are given but no time, and a record may not be read without one.
    kit::readFailure<TarvikRunRecord>(R"({"id":")" + kit::uuid(1).string() + R"(","event":{"runStarted":{}}})");
}
