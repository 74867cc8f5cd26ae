/*
 * Checks a work state from three sides: which moves between kinds are allowed, how a state names
 * and compares itself, and which JSON forms it is written to and read from. Most loops run over
 * allKinds and use sample() to turn a bare kind into a full state, while legalMoves holds the
 * expected answer for each pair. A new kind therefore needs an entry in allKinds and a row in
 * legalMoves, and a case in sample() if it carries a payload.
 */
#include "TarvikKit/Work/WorkLevel.hpp"
#include "TarvikKit/Work/WorkState.hpp"
#include "TarvikKit/Work/WorkTransition.hpp"

#include "../KitTesting.hpp"

#include <map>
#include <set>

namespace {

using WorkKind = TarvikWorkState::Kind;

// The payloads are fixed, so two calls with the same kind give equal states. The round-trip test
// depends on that, because it builds the expected value with a second call.
TarvikWorkState sample(WorkKind kind)
{
    switch (kind) {
    case WorkKind::blocked: return TarvikWorkState::blocked("waiting on review");
    case WorkKind::failed: return TarvikWorkState::failed("tests fail");
    case WorkKind::superseded: return TarvikWorkState::superseded(kit::uuid(9));
    default: return TarvikWorkState::of(kind);
    }
}

// The loops see just what is listed here, so a kind left out goes untested without any failure.
constexpr std::array allKinds{
    WorkKind::created, WorkKind::queued,    WorkKind::planned,    WorkKind::ready,   WorkKind::running,
    WorkKind::blocked, WorkKind::verifying, WorkKind::completed,  WorkKind::partial, WorkKind::paused,
    WorkKind::failed,  WorkKind::cancelled, WorkKind::superseded,
};

// Every legal move, origin by origin; every pair not listed here must be refused.
const std::map<WorkKind, std::set<WorkKind>> legalMoves{
    {WorkKind::created, {WorkKind::queued, WorkKind::planned, WorkKind::cancelled, WorkKind::superseded}},
    {WorkKind::queued,
     {WorkKind::planned, WorkKind::ready, WorkKind::blocked, WorkKind::cancelled, WorkKind::superseded}},
    {WorkKind::planned, {WorkKind::ready, WorkKind::blocked, WorkKind::cancelled, WorkKind::superseded}},
    {WorkKind::ready,
     {WorkKind::running, WorkKind::blocked, WorkKind::paused, WorkKind::cancelled, WorkKind::superseded}},
    {WorkKind::running,
     {WorkKind::verifying, WorkKind::partial, WorkKind::blocked, WorkKind::failed, WorkKind::paused,
      WorkKind::cancelled, WorkKind::superseded}},
    {WorkKind::blocked,
     {WorkKind::ready, WorkKind::running, WorkKind::failed, WorkKind::paused, WorkKind::cancelled,
      WorkKind::superseded}},
    {WorkKind::verifying,
     {WorkKind::completed, WorkKind::partial, WorkKind::running, WorkKind::failed, WorkKind::paused,
      WorkKind::cancelled, WorkKind::superseded}},
    {WorkKind::partial,
     {WorkKind::ready, WorkKind::running, WorkKind::completed, WorkKind::cancelled, WorkKind::superseded}},
    {WorkKind::paused,
     {WorkKind::ready, WorkKind::running, WorkKind::queued, WorkKind::cancelled, WorkKind::superseded}},
    {WorkKind::failed, {WorkKind::ready, WorkKind::running, WorkKind::cancelled, WorkKind::superseded}},
    {WorkKind::completed, {}},
    {WorkKind::cancelled, {}},
    {WorkKind::superseded, {}},
};

TEST(WorkTransition, AllowsExactlyTheLegalMovesOfEveryPair)
{
    // The 13 kinds give 169 ordered pairs, including each kind paired with itself. No row of the
    // table lists its own origin, so staying in the same kind is expected to be refused.
    for (WorkKind from : allKinds)
        for (WorkKind to : allKinds) {
            // at() throws for an origin without a row, which is why the kinds that allow no move
            // still have an empty set in the table.
            const bool legal = legalMoves.at(from).contains(to);
            EXPECT_EQ(TarvikWorkTransition::allows(sample(from), sample(to)), legal)
                << TarvikWorkState::caseName(from) << " -> " << TarvikWorkState::caseName(to);
        }
}

TEST(WorkTransition, PayloadsNeverChangeTheAnswer)
{
    // A new reason for being blocked is still blocked to blocked, so the differing text does not
    // make it a legal move.
    EXPECT_FALSE(TarvikWorkTransition::allows(TarvikWorkState::blocked("a"), TarvikWorkState::blocked("b")));
    EXPECT_TRUE(TarvikWorkTransition::allows(TarvikWorkState::blocked(""), TarvikWorkState::failed("")));
    EXPECT_TRUE(TarvikWorkTransition::allows(TarvikWorkState::failed("x"), TarvikWorkState::superseded({})));
}

TEST(WorkState, NamesTerminalAndFinished)
{
    // Only the blocked name carries its payload. The colon stays when the reason is empty, while
    // failed and superseded give the bare kind.
    EXPECT_EQ(TarvikWorkState::blocked("needs key").name(), "blocked:needs key");
    EXPECT_EQ(TarvikWorkState::blocked("").name(), "blocked:");
    EXPECT_EQ(TarvikWorkState::failed("boom").name(), "failed");
    EXPECT_EQ(TarvikWorkState::superseded(kit::uuid(1)).name(), "superseded");
    EXPECT_EQ(TarvikWorkState::verifying().name(), "verifying");

    for (WorkKind kind : allKinds) {
        const TarvikWorkState state = sample(kind);
        // These three kinds are the ones with an empty row in legalMoves, so a change to either
        // list has to be matched in the other.
        EXPECT_EQ(state.isTerminal(),
                  kind == WorkKind::completed || kind == WorkKind::cancelled || kind == WorkKind::superseded);
        // Finished is narrower than terminal: a cancelled or superseded state can go nowhere, yet
        // does not count as finished.
        EXPECT_EQ(state.isFinished(), kind == WorkKind::completed);
    }
}

TEST(WorkState, EqualityCoversThePayload)
{
    EXPECT_EQ(TarvikWorkState::blocked("a"), TarvikWorkState::blocked("a"));
    EXPECT_NE(TarvikWorkState::blocked("a"), TarvikWorkState::blocked("b"));
    EXPECT_NE(TarvikWorkState::superseded(kit::uuid(1)), TarvikWorkState::superseded(kit::uuid(2)));
    // The same text under another kind must not compare equal, so the kind takes part in the
    // comparison as well.
    EXPECT_NE(TarvikWorkState::blocked("a"), TarvikWorkState::failed("a"));
}

TEST(WorkState, JsonFormsRoundTrip)
{
    // A kind without a payload is written as its name over an empty object; a payload goes inside
    // that object under the key "_0".
    EXPECT_EQ(tarvik::json::dump(kit::write(TarvikWorkState::created())), R"({"created":{}})");
    EXPECT_EQ(tarvik::json::dump(kit::write(TarvikWorkState::blocked("no key"))), R"({"blocked":{"_0":"no key"}})");
    EXPECT_EQ(tarvik::json::dump(kit::write(TarvikWorkState::superseded(kit::uuid(7)))),
              R"({"superseded":{"_0":"00000000-0000-4000-8000-000000000007"}})");
    for (WorkKind kind : allKinds)
        EXPECT_EQ(kit::roundTrip(sample(kind)), sample(kind));
}

TEST(WorkState, ReadingNeedsExactlyOneCaseKeyAndItsPayload)
{
    // An unknown key beside the case key is ignored, so one known key is enough.
    EXPECT_EQ(kit::read<TarvikWorkState>(R"({"paused":{},"colour":"red"})"), TarvikWorkState::paused());
    // The hex digits of the id differ in case between the two sides, and both must give the same
    // value.
    EXPECT_EQ(kit::read<TarvikWorkState>(R"({"superseded":{"_0":"00000000-0000-4000-8000-00000000000a"}})"),
              TarvikWorkState::superseded(*tarvik::Uuid::parse("00000000-0000-4000-8000-00000000000A")));

    // Two known keys, no key and a lone unknown key all end in the same message, because only
    // known case keys are counted.
    for (const char* text : {R"({"created":{},"queued":{}})", "{}", R"({"colour":{}})"})
        EXPECT_STREQ(kit::readFailure<TarvikWorkState>(text).detail.c_str(),
                     "Invalid number of keys found, expected one.")
            << text;
    // Each text has exactly one known key but a bad value: payload missing, payload of the wrong
    // type, malformed id, and an array where an object belongs. Only the refusal matters, so the
    // error's wording is not compared.
    for (const char* text :
         {R"({"failed":{}})", R"({"blocked":{"_0":3}})", R"({"superseded":{"_0":"nope"}})", R"({"running":[]})"})
        kit::readFailure<TarvikWorkState>(text);
}

TEST(WorkLevel, RawNamesAreExact)
{
    EXPECT_EQ(kit::read<TarvikWorkLevel>(R"("subtask")"), TarvikWorkLevel::subtask);
    // Raw names are case-sensitive, and a wrong one is reported as corrupted data.
    EXPECT_EQ(kit::readFailure<TarvikWorkLevel>(R"("Subtask")").kind, tarvik::json::DecodeError::Kind::dataCorrupted);
}

} // namespace
