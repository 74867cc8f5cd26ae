/*
 * Runs the mock build and conversation repositories on clocks moved by hand and checks what their
 * streams deliver. A test opens a stream, lets a Collected listen, waits for the first value, then
 * steps the monotonic clock until the wanted value or the end arrives. The repository notices a
 * clock step on its own thread, some time later, so results are awaited with until or stepUntil
 * and not read straight after a step. Waiting for the first value before moving the clock is what
 * makes the starting state certain to be seen.
 */
#include "StreamTesting.hpp"
#include "Support/FixedUuid.hpp"
#include "TarvikKit/ProjectRecords/MockBuildRepository.hpp"
#include "TarvikKit/ProjectRecords/MockConversationRepository.hpp"
#include "TarvikPlatform/Text.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tarvik::testing::pipeline_repository_tests {

using namespace std::chrono_literals;
using stream_testing::Collected;

// Stages far longer than polls, so that however late the repository's thread notices a step of
// the test's clock, no step ever jumps over a whole stage.
constexpr auto stage = 1000s;
// A thousand polls fit in one stage, so stepping by a poll crosses a stage in small moves.
constexpr auto poll = 1s;

// The clocks are fixture members and so outlive a repository made in a test body, including one
// whose build is still running when the body ends.
class RepositoryClockTest : public ::testing::Test {
protected:
    // Moves the clock on a poll at a time until `done` holds.
    template <class T>
    bool stepUntil(Collected<T>& seen, const std::function<bool()>& done)
    {
        return seen.stepUntil(monotonic, poll, done);
    }

    ManualClock wall{Date{700}};
    ManualMonotonicClock monotonic;
};

TEST_F(RepositoryClockTest, AFastPollerSeesEveryStageOnceAndTheFinishedBuild)
{
    // Held by pointer so that the test can destroy it while the streams and collectors live on.
    // The first argument is the failure rate: at 0.0 no build fails.
    auto repository = std::make_unique<TarvikMockBuildRepository>(0.0, stage, poll,
                                                                  tarvik::SampleClocks{wall, monotonic});
    Collected<std::vector<TarvikBuild>> listed;
    auto list = repository->builds(uuid(1));
    listed.listen(list);
    // The empty list has to arrive before a build is started, or the first delivery might already
    // contain one.
    ASSERT_TRUE(listed.untilCount(1));
    EXPECT_TRUE(listed.values[0].empty());

    const TarvikBuild made = repository->startBuild(uuid(1), uuid(2), TarvikBuildTarget::adhoc);
    // A build of another project, there to show that the list keeps to the project it was asked
    // for.
    const TarvikBuild other = repository->startBuild(uuid(9), uuid(2), TarvikBuildTarget::simulator);
    EXPECT_EQ(made.state, TarvikBuildState::queued());
    Collected<TarvikBuildState> seen;
    auto states = repository->states(made.id);
    seen.listen(states);
    Collected<TarvikBuildState> unknown;
    auto unknownStates = repository->states(uuid(77));
    unknown.listen(unknownStates);

    ASSERT_TRUE(seen.untilCount(1));
    // Queued is value one, and five stages bring the other five, so next runs from 2 to 6. Each
    // turn jumps one stage and then steps by polls until the new state has been read. Jumping
    // again before that could carry the build past a state nobody saw.
    for (std::size_t next = 2; next <= 6; ++next) {
        monotonic.advance(stage);
        ASSERT_TRUE(stepUntil(seen, [&] { return seen.values.size() >= next; }));
    }
    ASSERT_TRUE(seen.until([&] { return seen.finished; }));
    // Four running stages take progress from 0.2 to 0.8 in steps of 0.2, and success takes the
    // place of 1.0.
    EXPECT_EQ(seen.values, (std::vector<TarvikBuildState>{
                               TarvikBuildState::queued(),
                               TarvikBuildState::running("Resolving dependencies", 0.2),
                               TarvikBuildState::running("Compiling", 0.4),
                               TarvikBuildState::running("Linking", 0.6),
                               TarvikBuildState::running("Signing", 0.8),
                               TarvikBuildState::succeeded(),
                           }));

    // The list has polls of its own and may lag behind the state stream. The empty check comes
    // first because the lists delivered before the build have no element 0.
    ASSERT_TRUE(stepUntil(listed, [&] {
        return !listed.values.back().empty() && listed.values.back()[0].state == TarvikBuildState::succeeded();
    }));
    const TarvikBuild built = listed.values.back().at(0);
    EXPECT_EQ(listed.values.back().size(), 1u);
    EXPECT_EQ(built.id, made.id);
    EXPECT_EQ(built.target, TarvikBuildTarget::adhoc);
    ASSERT_TRUE(built.durationMS);
    // Every clock move is a whole number of seconds, so the duration is too. Five stages of 1000
    // seconds give at least 5'000'000 ms, and the polls stepped in between can only add to that.
    EXPECT_EQ(*built.durationMS % 1000, 0);
    EXPECT_GE(*built.durationMS, 5000 * 1000);
    // An id's own text has capital letters, while the address uses the lowered form.
    const std::string address = "https://preview.viruviredaro.app/" + text::lowercased(made.id.string());
    EXPECT_EQ(built.artifactURL, address);
    EXPECT_EQ(built.logsURL, address + "/logs");
    // Goes through every list delivered, not just the last, so another project's build would be
    // caught even if it showed only briefly.
    for (const auto& builds : listed.values)
        for (const TarvikBuild& build : builds)
            EXPECT_NE(build.id, other.id);

    // The unknown id never delivered, and its stream stays open until the repository goes.
    EXPECT_TRUE(unknown.values.empty());
    EXPECT_FALSE(unknown.finished);
    repository.reset();
    ASSERT_TRUE(unknown.until([&] { return unknown.finished; }));
}

TEST_F(RepositoryClockTest, ASlowPollerStillEndsOnTheFinalState)
{
    // Polls are 2.5 stages apart. The fixture steps the clock by one second, so a reading due at
    // 2.5 seconds comes at 3 seconds at the earliest, when the build may be three stages on.
    TarvikMockBuildRepository repository(0.0, 1s, 2500ms, {wall, monotonic});
    const TarvikBuild made = repository.startBuild(uuid(1), uuid(2), TarvikBuildTarget::staticWeb);
    Collected<TarvikBuildState> seen;
    auto states = repository.states(made.id);
    seen.listen(states);
    // The poller's first reading comes before the clock moves: on a busy machine it could otherwise
    // first read the build a stage on.
    ASSERT_TRUE(seen.untilCount(1));
    ASSERT_TRUE(stepUntil(seen, [&] { return seen.finished; }));
    // Fewer than six values means that some states were skipped. Which ones depends on thread
    // timing, so only the first and the last are fixed.
    EXPECT_LT(seen.values.size(), 6u);
    EXPECT_EQ(seen.values.front(), TarvikBuildState::queued());
    EXPECT_EQ(seen.values.back(), TarvikBuildState::succeeded());
}

TEST_F(RepositoryClockTest, EveryBuildFailsWithTheFixedDiagnosticAtRateOne)
{
    // At rate 1.0 each build must fail. A clock step is as long as a stage here, so states in
    // between may be missed and only the last one is compared.
    TarvikMockBuildRepository repository(1.0, 1s, 100ms, {wall, monotonic});
    for (int build = 0; build < 3; ++build) {
        const TarvikBuild made = repository.startBuild(uuid(1), uuid(2), TarvikBuildTarget::appStore);
        Collected<TarvikBuildState> seen;
        // Declared after the collector and so destroyed before it, at the end of each turn.
        auto states = repository.states(made.id);
        seen.listen(states);
        ASSERT_TRUE(stepUntil(seen, [&] { return seen.finished; }));
        EXPECT_EQ(seen.values.back(), TarvikBuildState::failed({TarvikMockBuildRepository::failureDiagnostic()}));
        EXPECT_EQ(TarvikMockBuildRepository::failureDiagnostic().message,
                  "Code sign error: provisioning profile doesn't match any installed certificates");
    }
    Collected<std::vector<TarvikBuild>> listed;
    auto list = repository.builds(uuid(1));
    listed.listen(list);
    // The list is opened after all three builds have ended, so its first delivery already holds
    // them.
    ASSERT_TRUE(listed.untilCount(1));
    ASSERT_EQ(listed.values[0].size(), 3u);
    // A failed build has no artifact, no logs and no duration; any one of them being set makes the
    // expression true.
    for (const TarvikBuild& build : listed.values[0])
        EXPECT_FALSE(build.artifactURL || build.logsURL || build.durationMS);
}

TEST_F(RepositoryClockTest, DestroyingTheRepositoryMidBuildStopsItAndEndsItsStreams)
{
    auto repository = std::make_unique<TarvikMockBuildRepository>(0.0, stage, poll,
                                                                  tarvik::SampleClocks{wall, monotonic});
    const TarvikBuild made = repository->startBuild(uuid(1), uuid(2), TarvikBuildTarget::androidAAB);
    Collected<TarvikBuildState> seen;
    auto states = repository->states(made.id);
    seen.listen(states);
    ASSERT_TRUE(seen.untilCount(1));
    monotonic.advance(stage);
    ASSERT_TRUE(stepUntil(seen, [&] { return seen.values.size() >= 2; }));
    // Destroying comes before the big step on purpose. Ten more stages would be ample to finish
    // the build, so a last value still at the first running stage shows that it stopped.
    repository.reset();
    monotonic.advance(10 * stage);
    ASSERT_TRUE(seen.until([&] { return seen.finished; }));
    EXPECT_EQ(seen.values.back(), TarvikBuildState::running("Resolving dependencies", 0.2));
}

TEST_F(RepositoryClockTest, ASentMessageIsAnsweredWithTheRecordedReplyBlockByBlock)
{
    TarvikMockConversationRepository repository(1s, {wall, monotonic});
    const tarvik::Uuid conversation = uuid(5);
    EXPECT_TRUE(repository.messages(conversation).empty());

    Collected<TarvikMessage> seen;
    // An empty text is accepted and stored as one empty text block, not dropped.
    auto sent = repository.send("", conversation);
    seen.listen(sent);
    ASSERT_TRUE(seen.untilCount(1));
    EXPECT_EQ(seen.values[0].role, TarvikMessageRole::user);
    EXPECT_EQ(seen.values[0].blocks, std::vector{TarvikMessageBlock::text("")});

    // Moves the wall clock before the reply begins, so that its creation time is later than the
    // user's message. Left alone, the clock would give both the same time.
    wall.advance(3);
    ASSERT_TRUE(stepUntil(seen, [&] { return seen.values.size() >= 2; }));
    // While the reply grows, the conversation holds it as far as it got.
    const auto halfway = repository.messages(conversation);
    // The user's message and one reply: the reply is stored once and grows in place, not added
    // again for each block.
    ASSERT_EQ(halfway.size(), 2u);
    EXPECT_EQ(halfway[1].blocks.size(), 1u);

    ASSERT_TRUE(stepUntil(seen, [&] { return seen.finished; }));
    // The user's message, then the reply four times, one block longer each time.
    ASSERT_EQ(seen.values.size(), 5u);
    // The value at an index holds the first that many blocks: index 2 holds blocks 0 and 1. The id
    // stays the same throughout, which is how a listener knows it is one message growing. The two
    // iterators come from separate calls, so recordedReply has to hand out the same container each
    // time.
    for (std::size_t index = 1; index < 5; ++index) {
        EXPECT_EQ(seen.values[index].id, seen.values[1].id);
        EXPECT_EQ(seen.values[index].role, TarvikMessageRole::agent);
        EXPECT_EQ(seen.values[index].blocks,
                  std::vector(TarvikMockConversationRepository::recordedReply().begin(),
                              TarvikMockConversationRepository::recordedReply().begin() + std::ptrdiff_t(index)));
    }
    const auto stored = repository.messages(conversation);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], seen.values[0]);
    // The stored reply equals the last delivery, with all four blocks.
    EXPECT_EQ(stored[1], seen.values[4]);
    EXPECT_GT(stored[1].createdAt, stored[0].createdAt);
    const auto& code = TarvikMockConversationRepository::recordedReply()[2].get<TarvikMessageBlock::Kind::code>();
    EXPECT_EQ(code.code.size(), 53u);
    EXPECT_EQ(code.language, "html");
}

TEST_F(RepositoryClockTest, EndingTheReplyAfterTheFirstMessageKeepsOnlyThatMessage)
{
    TarvikMockConversationRepository repository(1s, {wall, monotonic});
    Collected<TarvikMessage> seen;
    auto sent = repository.send("Make the landing page", uuid(5));
    seen.listen(sent);
    ASSERT_TRUE(seen.untilCount(1));
    // Cancelled before the monotonic clock has moved at all, so no block of the reply is due yet.
    sent.cancel();
    // Another reply, in another conversation, runs to its end past the cancelled one's waits.
    Collected<TarvikMessage> other;
    auto otherSent = repository.send("Go on", uuid(6));
    other.listen(otherSent);
    ASSERT_TRUE(stepUntil(other, [&] { return other.finished; }));

    const auto stored = repository.messages(uuid(5));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].blocks, std::vector{TarvikMessageBlock::text("Make the landing page")});
    // Lets deliveries still waiting in the queue run first, so that a late one would be counted
    // below.
    seen.queue.drain();
    EXPECT_EQ(seen.values.size(), 1u);
    // Cancelling does not deliver an end to the listener, whereas destroying the repository does.
    EXPECT_FALSE(seen.finished);
}

} // namespace tarvik::testing::pipeline_repository_tests
