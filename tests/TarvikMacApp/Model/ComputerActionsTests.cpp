/*
 * Checks how starting, viewing, pausing, resuming and stopping a cloud computer change the model's
 * session, busy flag and error text, and which calls each action sends. A test scripts the replies
 * with answer, calls an action, and lets harness.settle pump the queue until the busy flag drops,
 * because results come back through that queue. What was sent is then read through calls. The
 * waits between screen requests are recorded in pauses instead of being spent, so the polling
 * tests run at full speed.
 */
#include "ComputerTesting.hpp"
#include "HostedSupport/StandInBackend.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

using tarvik::testing::LoopbackReply;
using tarvik::testing::LoopbackRequest;
using State = TarvikComputerSession::State;
namespace json = tarvik::json;

// The central model's cloud computer actions against a stand-in of the computer function that
// answers each call from a list the test writes, behind a real sign-in token.
class ComputerActionsTest : public tarvik::testing::StandInBackendTest {
protected:
    void SetUp() override
    {
        // The store is replaced before the refresh token is set, or the token would land in
        // whatever store was in use before.
        TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
        TarvikKeychain::set("refresh-1", TarvikOrbAuth::refreshAccount);
        // The refresh token is exchanged here for the access token the computer calls carry.
        server.reply("/auth/v1/token",
                     {.body = R"({"access_token":"access-1","expires_in":3600})", .contentType = "application/json"});
        server.handle("/functions/v1/computer", [this](const LoopbackRequest&) {
            std::lock_guard lock(mutex);
            if (answers.empty())
                return LoopbackReply{.status = 500, .body = R"({"message":"no answer left"})"};
            LoopbackReply reply = answers.front();
            // Popping stops at one entry, so a test that expects many equal answers scripts a
            // single one.
            if (answers.size() > 1)
                answers.pop_front();
            return reply;
        });
        tarvik::views::UrlOpener::setShared(opener);
        // Returning true lets the polling go on at once; the length of the wait is kept for the
        // test to check.
        harness.model->computerPause = [this](std::chrono::duration<double> wait, std::stop_token) {
            std::lock_guard lock(mutex);
            pauses.push_back(wait.count());
            return true;
        };
    }
    // The opener is shared by the whole process, so it is taken back here and a later test does
    // not open addresses through this recorder.
    void TearDown() override { tarvik::views::UrlOpener::setShared(nullptr); }

    // The answers to the next calls, in order; the last one keeps answering.
    void answer(std::vector<std::string> bodies, int status = 200)
    {
        // The handler reads the same list under this lock. Clearing first matters because the last
        // answer of an earlier script is still in it.
        std::lock_guard lock(mutex);
        answers.clear();
        for (auto& body : bodies)
            answers.push_back({.status = status, .body = std::move(body), .contentType = "application/json"});
    }

    // The computer calls sent so far, each as its verb and sandbox.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> sent;
        for (const auto& request : server.requests()) {
            if (request.target != "/functions/v1/computer")
                continue;
            const auto body = json::parse(request.body);
            // A call without a sandbox shows a dash, so a create reads "create -".
            sent.push_back(body.value("verb", "") + " " + body.value("sandbox", "-"));
        }
        return sent;
    }

    void runningSession(std::optional<std::string> sandbox = "sb-1")
    {
        // The session is set directly instead of being started, so no create call appears in what
        // calls returns.
        model().computer = TarvikComputerSession{std::move(sandbox), State::running(), clock.now(), std::nullopt};
    }

    TarvikMacModel& model() { return *harness.model; }

    tarvik::ManualClock clock{tarvik::Date::fromUnix(1'765'700'000)};
    std::shared_ptr<tarvik::testing::RecordingOpener> opener = std::make_shared<tarvik::testing::RecordingOpener>();
    std::mutex mutex;
    std::deque<LoopbackReply> answers;
    std::vector<double> pauses;
    // Declared last because it takes the clock by reference when made, and because its model holds
    // a callback that writes to pauses under mutex. Members are destroyed in reverse order, so the
    // model goes before the things it uses.
    ComputerModelHarness harness{clock};
};

TEST_F(ComputerActionsTest, StartingTwiceReservesOneMachine)
{
    answer({R"({"sandboxID":"sb-1"})"});
    model().computerError = "an earlier failure";
    model().startComputer();
    // Up to the first settle the queue has not been pumped, so these checks see what startComputer
    // sets at once: the busy flag, a cleared error and a session without id or start time.
    EXPECT_TRUE(model().computerBusy.peek());
    EXPECT_EQ(model().computerError.peek(), std::nullopt);
    EXPECT_EQ(model().computer.peek(),
              (TarvikComputerSession{std::nullopt, State::creating(), std::nullopt, std::nullopt}));
    // This start comes while the first is under way, the next one when the machine already runs.
    // Both must be ignored, which leaves one create call.
    model().startComputer();
    harness.settle();
    model().startComputer();
    harness.settle();
    EXPECT_EQ(calls(), std::vector<std::string>{"create -"});
    EXPECT_EQ(model().computer.peek(), (TarvikComputerSession{"sb-1", State::running(), clock.now(), std::nullopt}));
    EXPECT_FALSE(model().computerBusy.peek());
}

TEST_F(ComputerActionsTest, TheCreateAnswerNamesTheMachineEitherWayOrNotAtAll)
{
    // Two spellings of the field are accepted and sandboxID wins when both are there. A number is
    // not taken as an id. Without a usable id the session still counts as running.
    const struct {
        std::string body;
        std::optional<std::string> sandbox;
    } cases[] = {
        {R"({"sandboxID":"sb-a","sandboxId":"sb-b"})", "sb-a"},
        {R"({"sandboxId":"sb-b"})", "sb-b"},
        {R"({"sandboxID":7})", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto& [body, sandbox] : cases) {
        // The session is cleared between cases because a start is ignored while one exists.
        model().computer = std::nullopt;
        answer({body});
        model().startComputer();
        harness.settle();
        ASSERT_TRUE(model().computer.peek()) << body;
        EXPECT_EQ(model().computer.peek()->sandboxID, sandbox) << body;
        EXPECT_EQ(model().computer.peek()->state, State::running()) << body;
    }
    // The last case has left a running session without an id. All four actions must return without
    // raising the busy flag or sending a call, so the count is taken first.
    const auto sent = calls().size();
    model().pauseComputer();
    model().resumeComputer();
    model().openComputerScreen();
    model().killComputer();
    EXPECT_FALSE(model().computerBusy.peek());
    EXPECT_EQ(calls().size(), sent) << "a machine without an id cannot be reached";
}

TEST_F(ComputerActionsTest, AFailedStartLeavesNoSessionAndSaysWhy)
{
    answer({R"({"message":"No machine is free right now."})"}, 503);
    model().startComputer();
    harness.settle();
    EXPECT_EQ(model().computer.peek(), std::nullopt);
    EXPECT_EQ(model().computerError.peek(), "No machine is free right now.");

    // Both the kept refresh token and the stage held in memory are taken away, so the next start
    // has no sign-in left to use.
    TarvikKeychain::remove(TarvikOrbAuth::refreshAccount);
    model().auth.setStage(TarvikOrbAuth::Stage::signedOut());
    model().startComputer();
    harness.settle();
    EXPECT_EQ(model().computer.peek(), std::nullopt);
    EXPECT_EQ(model().computerError.peek(), "Sign in again — the session expired.");
    // The one call is the refused start from the first half of the test.
    EXPECT_EQ(calls().size(), 1u) << "nothing is sent without a token";
}

TEST_F(ComputerActionsTest, TheScreenOpensOnceReadyAndOnlyAsAWebAddress)
{
    runningSession();
    // Six answers must not open anything: not ready, ready without an address, ready given as
    // text, a file address, a script address and words that are no address. The seventh is
    // accepted. The script answer needs the longer raw string delimiter because its own text
    // contains a closing bracket followed by a quote, which would end the shorter form.
    answer({R"({"ready":false})", R"({"ready":true})", R"({"ready":"true","url":"http://127.0.0.1:6080/a"})",
            R"({"ready":true,"url":"file:///etc/passwd"})", R"json({"ready":true,"url":"javascript:alert(1)"})json",
            R"({"ready":true,"url":"not an address"})", R"({"ready":true,"url":"http://127.0.0.1:6080/vnc.html"})"});
    model().openComputerScreen();
    EXPECT_TRUE(model().computerBusy.peek());
    harness.settle();
    EXPECT_EQ(calls(), std::vector<std::string>(7, "desktop sb-1"));
    EXPECT_EQ(pauses, std::vector<double>(6, 3.0)) << "a pause of three seconds after each answer that is not ready";
    EXPECT_EQ(opener->waitForOpened(0), "http://127.0.0.1:6080/vnc.html");
    EXPECT_EQ(model().computer.peek()->screen, "http://127.0.0.1:6080/vnc.html");
    EXPECT_EQ(model().computerError.peek(), std::nullopt);

    // The address is already kept in the session, so this call finishes without the busy flag or a
    // settle.
    model().openComputerScreen();
    EXPECT_FALSE(model().computerBusy.peek());
    EXPECT_EQ(opener->waitForOpened(1), "http://127.0.0.1:6080/vnc.html");
    EXPECT_EQ(calls().size(), 7u) << "a known screen opens again without asking";
}

TEST_F(ComputerActionsTest, AScreenThatNeverComesUpIsAskedForTwentyTimes)
{
    runningSession();
    answer({R"({"ready":false})"});
    model().openComputerScreen();
    harness.settle();
    // Twenty requests with three seconds after each make the minute the error text speaks of.
    EXPECT_EQ(calls().size(), 20u);
    EXPECT_EQ(pauses.size(), 20u) << "the busy flag stays up for one more pause after the last answer";
    EXPECT_EQ(model().computerError.peek(), "The screen is taking longer than a minute to come up. The machine is "
                                            "running — try opening it again.");
    // Giving up on the screen says nothing about the machine, so the session stays running and a
    // later try is possible.
    EXPECT_EQ(model().computer.peek()->state, State::running());
    EXPECT_EQ(model().computer.peek()->screen, std::nullopt);

    // An error answer shows the server's own words in place of the text about waiting.
    answer({R"({"message":"The machine is gone."})"}, 404);
    model().openComputerScreen();
    harness.settle();
    EXPECT_EQ(model().computerError.peek(), "The machine is gone.");
}

TEST_F(ComputerActionsTest, PauseResumeAndStopKeepAnEarlierFailureUntilANewOne)
{
    runningSession();
    model().computerError = "earlier";
    answer({R"({"message":"Pausing failed."})"}, 500);
    model().pauseComputer();
    EXPECT_TRUE(model().computerBusy.peek());
    EXPECT_EQ(model().computerError.peek(), "earlier") << "a pause does not clear the last failure";
    harness.settle();
    // A failed pause leaves the state as it was, since the machine has not been paused.
    EXPECT_EQ(model().computer.peek()->state, State::running());
    EXPECT_EQ(model().computerError.peek(), "Pausing failed.");

    answer({"{}"});
    model().pauseComputer();
    harness.settle();
    EXPECT_EQ(model().computer.peek()->state, State::paused());
    model().resumeComputer();
    harness.settle();
    EXPECT_EQ(model().computer.peek()->state, State::running());
    // Neither the successful pause nor the resume clears the earlier message; it stays until
    // another failure replaces it.
    EXPECT_EQ(model().computerError.peek(), "Pausing failed.");

    answer({R"({"message":"Stopping failed."})"}, 500);
    model().killComputer();
    harness.settle();
    EXPECT_EQ(model().computer.peek(), std::nullopt) << "a stop always forgets the machine";
    EXPECT_EQ(model().computerError.peek(), "Stopping failed.");
    // Failed calls are counted too, which is why pause appears twice.
    EXPECT_EQ(calls(), (std::vector<std::string>{"pause sb-1", "pause sb-1", "resume sb-1", "kill sb-1"}));
}
