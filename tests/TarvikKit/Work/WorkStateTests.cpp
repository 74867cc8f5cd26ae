#include "TarvikKit/Work/WorkLevel.hpp"
#include "TarvikKit/Work/WorkState.hpp"
#include "TarvikKit/Work/WorkTransition.hpp"

#include "../KitTesting.hpp"

#include <map>
#include <set>

namespace {

using Kind = TarvikWorkState::Kind;

TarvikWorkState sample(Kind kind)
{
    switch (kind) {
    case Kind::blocked: return TarvikWorkState::blocked("waiting on review");
    case Kind::failed: return TarvikWorkState::failed("tests fail");
    case Kind::superseded: return TarvikWorkState::superseded(kit::uuid(9));
    default: return TarvikWorkState::of(kind);
    }
}

constexpr std::array allKinds{
    Kind::created,   Kind::queued,  Kind::planned, Kind::ready,  Kind::running,   Kind::blocked,    Kind::verifying,
    Kind::completed, Kind::partial, Kind::paused,  Kind::failed, Kind::cancelled, Kind::superseded,
};

// Every legal move, origin by origin; every pair not listed here must be refused.
const std::map<Kind, std::set<Kind>> legalMoves{
    {Kind::created, {Kind::queued, Kind::planned, Kind::cancelled, Kind::superseded}},
    {Kind::queued, {Kind::planned, Kind::ready, Kind::blocked, Kind::cancelled, Kind::superseded}},
    {Kind::planned, {Kind::ready, Kind::blocked, Kind::cancelled, Kind::superseded}},
    {Kind::ready, {Kind::running, Kind::blocked, Kind::paused, Kind::cancelled, Kind::superseded}},
    {Kind::running,
     {Kind::verifying, Kind::partial, Kind::blocked, Kind::failed, Kind::paused, Kind::cancelled, Kind::superseded}},
    {Kind::blocked, {Kind::ready, Kind::running, Kind::failed, Kind::paused, Kind::cancelled, Kind::superseded}},
    {Kind::verifying,
     {Kind::completed, Kind::partial, Kind::running, Kind::failed, Kind::paused, Kind::cancelled, Kind::superseded}},
    {Kind::partial, {Kind::ready, Kind::running, Kind::completed, Kind::cancelled, Kind::superseded}},
    {Kind::paused, {Kind::ready, Kind::running, Kind::queued, Kind::cancelled, Kind::superseded}},
    {Kind::failed, {Kind::ready, Kind::running, Kind::cancelled, Kind::superseded}},
    {Kind::completed, {}},
    {Kind::cancelled, {}},
    {Kind::superseded, {}},
};

TEST(WorkTransition, AllowsExactlyTheLegalMovesOfEveryPair)
{
    for (Kind from : allKinds)
        for (Kind to : allKinds) {
            const bool legal = legalMoves.at(from).contains(to);
            EXPECT_EQ(TarvikWorkTransition::allows(sample(from), sample(to)), legal)
                << TarvikWorkState::caseName(from) << " -> " << TarvikWorkState::caseName(to);
        }
}

TEST(WorkTransition, PayloadsNeverChangeTheAnswer)
{
    EXPECT_FALSE(TarvikWorkTransition::allows(TarvikWorkState::blocked("a"), TarvikWorkState::blocked("b")));
    EXPECT_TRUE(TarvikWorkTransition::allows(TarvikWorkState::blocked(""), TarvikWorkState::failed("")));
    EXPECT_TRUE(TarvikWorkTransition::allows(TarvikWorkState::failed("x"), TarvikWorkState::superseded({})));
}

TEST(WorkState, NamesTerminalAndFinished)
{
    EXPECT_EQ(TarvikWorkState::blocked("needs key").name(), "blocked:needs key");
    EXPECT_EQ(TarvikWorkState::blocked("").name(), "blocked:");
    EXPECT_EQ(TarvikWorkState::failed("boom").name(), "failed");
    EXPECT_EQ(TarvikWorkState::superseded(kit::uuid(1)).name(), "superseded");
    EXPECT_EQ(TarvikWorkState::verifying().name(), "verifying");

    for (Kind kind : allKinds) {
        const TarvikWorkState state = sample(kind);
        EXPECT_EQ(state.isTerminal(), kind == Kind::completed || kind == Kind::cancelled || kind == Kind::superseded);
        EXPECT_EQ(state.isFinished(), kind == Kind::completed);
    }
}

TEST(WorkState, EqualityCoversThePayload)
{
    EXPECT_EQ(TarvikWorkState::blocked("a"), TarvikWorkState::blocked("a"));
    EXPECT_NE(TarvikWorkState::blocked("a"), TarvikWorkState::blocked("b"));
    EXPECT_NE(TarvikWorkState::superseded(kit::uuid(1)), TarvikWorkState::superseded(kit::uuid(2)));
    EXPECT_NE(TarvikWorkState::blocked("a"), TarvikWorkState::failed("a"));
}

TEST(WorkState, JsonFormsRoundTrip)
{
    EXPECT_EQ(tarvik::json::dump(kit::write(TarvikWorkState::created())), R"({"created":{}})");
    EXPECT_EQ(tarvik::json::dump(kit::write(TarvikWorkState::blocked("no key"))), R"({"blocked":{"_0":"no key"}})");
    EXPECT_EQ(tarvik::json::dump(kit::write(TarvikWorkState::superseded(kit::uuid(7)))),
              R"({"superseded":{"_0":"00000000-0000-4000-8000-000000000007"}})");
    for (Kind kind : allKinds)
        EXPECT_EQ(kit::roundTrip(sample(kind)), sample(kind));
}

TEST(WorkState, ReadingNeedsExactlyOneCaseKeyAndItsPayload)
{
    EXPECT_EQ(kit::read<TarvikWorkState>(R"({"paused":{},"colour":"red"})"), TarvikWorkState::paused());
    EXPECT_EQ(kit::read<TarvikWorkState>(R"({"superseded":{"_0":"00000000-0000-4000-8000-00000000000a"}})"),
              TarvikWorkState::superseded(*tarvik::Uuid::parse("00000000-0000-4000-8000-00000000000A")));

    for (const char* text : {R"({"created":{},"queued":{}})", "{}", R"({"colour":{}})"})
        EXPECT_STREQ(kit::readFailure<TarvikWorkState>(text).detail.c_str(),
                     "Invalid number of keys found, expected one.")
            << text;
    for (const char* text :
         {R"({"failed":{}})", R"({"blocked":{"_0":3}})", R"({"superseded":{"_0":"nope"}})", R"({"running":[]})"})
        kit::readFailure<TarvikWorkState>(text);
}

TEST(WorkLevel, RawNamesAreExact)
{
    EXPECT_EQ(kit::read<TarvikWorkLevel>(R"("subtask")"), TarvikWorkLevel::subtask);
    EXPECT_EQ(kit::readFailure<TarvikWorkLevel>(R"("Subtask")").kind, tarvik::json::DecodeError::Kind::dataCorrupted);
}

} // namespace
