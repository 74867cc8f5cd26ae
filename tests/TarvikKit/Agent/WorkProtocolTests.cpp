/*
 * Covers the records that agents pass around while working: work items, tool calls, tool results,
 * agent results and messages. The JSON tests write a record, check its keys and read it back; for
 * work items, agent results and messages they also spoil single keys and compare the path or kind
 * of the failure. Absent optionals are left out of the JSON, but required lists must be there even
 * when empty. Beyond storage, a work item guards its state changes and an agent result flags
 * completion without evidence.
 */
#include "TarvikKit/Agent/AgentMessage.hpp"
#include "TarvikKit/Agent/AgentResult.hpp"
#include "TarvikKit/Agent/ToolCall.hpp"
#include "TarvikKit/Agent/ToolResult.hpp"
#include "TarvikKit/Work/WorkItem.hpp"

#include "../KitTesting.hpp"

#include <algorithm>

namespace {

using ErrorKind = tarvik::json::DecodeError::Kind;

// The optionals parentID, domain and ownerAgentID are left empty, so this is the smallest form;
// tests that need them fill them in on a copy.
TarvikWorkItem item()
{
    return {kit::uuid(1),
            TarvikWorkLevel::task,
            std::nullopt,
            "Fix the login",
            "Login",
            std::nullopt,
            std::nullopt,
            {kit::uuid(2)},
            {{{"m", "tests pass", std::nullopt, {}}}, {}},
            TarvikWorkState::created(),
            TarvikPriority::high,
            tarvik::Date{100.5}};
}

TEST(Priority, OrdersByUrgency)
{
    std::vector<TarvikPriority> all{TarvikPriority::critical, TarvikPriority::low, TarvikPriority::high,
                                    TarvikPriority::normal};
    // The input is shuffled, so the result rests on the enumeration's own ordering, which runs
    // from least to most urgent.
    std::ranges::sort(all);
    EXPECT_EQ(all, (std::vector<TarvikPriority>{TarvikPriority::low, TarvikPriority::normal, TarvikPriority::high,
                                                TarvikPriority::critical}));
    EXPECT_EQ(tarvik::enumFromRawName<TarvikPriority>("High"), std::nullopt);
}

TEST(WorkItem, JsonLeavesOutAbsentOptionalsAndReadsStrictly)
{
    const TarvikWorkItem w = item();
    const auto json = kit::write(w);
    for (const char* key : {"parentID", "domain", "ownerAgentID"})
        EXPECT_FALSE(json.contains(key)) << key;
    // A state is an object keyed by its name, and one without details still carries an empty
    // object.
    EXPECT_EQ(json["state"], tarvik::json::parse(R"({"created":{}})"));
    // Dates are written as plain numbers, and 100.5 shows that the fraction is kept.
    EXPECT_EQ(json["created"], 100.5);
    EXPECT_EQ(kit::roundTrip(w), w);

    // With the optionals filled in, the round trip also covers the keys that the first one left
    // out.
    TarvikWorkItem owned = w;
    owned.parentID = kit::uuid(3);
    owned.ownerAgentID = kit::uuid(4);
    owned.domain = "security";
    EXPECT_EQ(kit::roundTrip(owned), owned);

    auto broken = json;
    broken["priority"] = "High";
    EXPECT_EQ(kit::readFailure<TarvikWorkItem>(tarvik::json::dump(broken)).path, "priority");
    for (const char* key : {"title", "dependsOn", "criteria"}) {
        // A fresh copy for each key keeps the others in place, so the failure can only come from
        // the one erased.
        auto missing = json;
        missing.erase(key);
        EXPECT_EQ(kit::readFailure<TarvikWorkItem>(tarvik::json::dump(missing)).kind, ErrorKind::keyNotFound) << key;
    }
    auto extra = json;
    // An empty list is accepted where a missing one was refused above, and the unknown key
    // "colour" is ignored.
    extra["dependsOn"] = tarvik::json::Value::array();
    extra["colour"] = "blue";
    EXPECT_TRUE(kit::read<TarvikWorkItem>(tarvik::json::dump(extra)).dependsOn.empty());
}

TEST(WorkItem, TransitionOnlyMakesAllowedMoves)
{
    TarvikWorkItem w = item();
    // A created item cannot jump straight to running; it has to be queued first. A refused move
    // returns false and leaves the state as it was.
    EXPECT_FALSE(w.transition(TarvikWorkState::running()));
    EXPECT_EQ(w.state, TarvikWorkState::created());
    EXPECT_TRUE(w.transition(TarvikWorkState::queued()));
    // The reason travels with the blocked state, so it can be read back after the move.
    EXPECT_TRUE(w.transition(TarvikWorkState::blocked("needs a key")));
    EXPECT_EQ(w.state, TarvikWorkState::blocked("needs a key"));
}

TEST(ToolCallAndResult, JsonForms)
{
    const TarvikToolCall bare{kit::uuid(1), kit::uuid(2), std::nullopt,   "list_files",
                              {},           std::nullopt, tarvik::Date{1}};
    const auto callJson = kit::write(bare);
    // Arguments are no optional: a call without any still writes an empty object, while the absent
    // work id and idempotency key disappear.
    EXPECT_EQ(callJson["arguments"], tarvik::json::Value::object());
    EXPECT_FALSE(callJson.contains("idempotencyKey"));
    EXPECT_FALSE(callJson.contains("workID"));
    const TarvikToolCall full{
        kit::uuid(1), kit::uuid(2),   kit::uuid(3), "read_file", {{"path", "a.txt"}, {"limit", "9"}},
        "toolu_1",    tarvik::Date{2}};
    EXPECT_EQ(kit::roundTrip(full), full);

    const TarvikToolResult ok{kit::uuid(1),
                              TarvikToolResult::Status::ok,
                              {"hello", TarvikTrust::toolResult, "read_file", std::nullopt},
                              std::nullopt,
                              {"a.txt"},
                              tarvik::Date{3}};
    // A successful result has no error, and the key is left out instead of being written as null.
    EXPECT_FALSE(kit::write(ok).contains("error"));
    EXPECT_EQ(kit::roundTrip(ok), ok);

    TarvikToolResult late = ok;
    late.status = TarvikToolResult::Status::timedOut;
    late.error = "took too long";
    // The status is stored under its exact raw name, so renaming it would make stored results
    // unreadable.
    EXPECT_EQ(kit::write(late)["status"], "timedOut");
    EXPECT_EQ(kit::roundTrip(late), late);

    TarvikToolResult reordered = ok;
    // The order of touched files is part of equality, so sorting them or keeping them in a set
    // would change the record.
    reordered.touched = {"b", "a"};
    TarvikToolResult ordered = ok;
    ordered.touched = {"a", "b"};
    EXPECT_NE(reordered, ordered);
}

TEST(AgentResult, UnevidencedOnlyWhenCompletedWithoutEvidence)
{
    using V = TarvikAgentResult::Verdict;
    for (V verdict : {V::completed, V::partial, V::blocked, V::refused, V::failed}) {
        TarvikAgentResult r{kit::uuid(1), kit::uuid(2), verdict, "done", {}, {}, {}, {}, {}, {}};
        // Only a completed verdict is flagged for having no evidence; the other four make no claim
        // to be finished.
        EXPECT_EQ(r.isUnevidenced(), verdict == V::completed);
        // A single entry is enough to clear the flag, and it does no harm to the other verdicts.
        r.evidence = {"log"};
        EXPECT_FALSE(r.isUnevidenced());
    }
}

TEST(AgentResult, EveryKeyIsRequiredAndFindingsReadStrictly)
{
    const TarvikAgentResult r{kit::uuid(1),
                              kit::uuid(2),
                              TarvikAgentResult::Verdict::partial,
                              "half",
                              {{kit::uuid(3), "Leak", "Key in repo", TarvikPriority::critical, {"a.env"}}},
                              {"a.env"},
                              {"kept"},
                              {"slow"},
                              {"tests"},
                              {"log"}};
    const auto json = kit::write(r);
    // All ten fields are written, and none is optional, which is what lets the loop below expect a
    // failure for any key it takes away.
    EXPECT_EQ(json.size(), 10u);
    EXPECT_EQ(kit::roundTrip(r), r);
    for (const auto& [key, value] : json.items()) {
        // The key is erased from a copy because the loop is still walking over json itself.
        auto missing = json;
        missing.erase(key);
        EXPECT_EQ(kit::readFailure<TarvikAgentResult>(tarvik::json::dump(missing)).kind, ErrorKind::keyNotFound) << key;
    }
    auto badSeverity = json;
    badSeverity["findings"][0]["severity"] = "severe";
    // The path carries the position in the list, so a reader can find the faulty finding among
    // several.
    EXPECT_EQ(kit::readFailure<TarvikAgentResult>(tarvik::json::dump(badSeverity)).path, "findings[0].severity");
}

TEST(AgentMessage, OptionalReceiverAndExactKinds)
{
    const TarvikAgentMessage m{
        kit::uuid(1),   TarvikMessageKind::reviewRequest, kit::uuid(2),  std::nullopt,
        std::nullopt,   TarvikPriority::normal,           "please look", {{"b", "2"}, {"a", "1"}},
        tarvik::Date{5}};
    const auto json = kit::write(m);
    // A message without a receiver has no "to" key at all, and the same goes for one not tied to a
    // work item.
    EXPECT_FALSE(json.contains("to"));
    EXPECT_FALSE(json.contains("workID"));
    EXPECT_EQ(json["kind"], "reviewRequest");
    EXPECT_EQ(kit::roundTrip(m), m);

    // Neither snake case nor a capital first letter is accepted; the kind has to match
    // reviewRequest exactly.
    for (const char* kind : {"review_request", "ReviewRequest"}) {
        auto wrong = json;
        wrong["kind"] = kind;
        EXPECT_EQ(kit::readFailure<TarvikAgentMessage>(tarvik::json::dump(wrong)).path, "kind");
    }
}

} // namespace
