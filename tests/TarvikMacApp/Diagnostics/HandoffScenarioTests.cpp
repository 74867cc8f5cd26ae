/*
 * Checks the sign-in hand-off at three depths. The first test feeds callback addresses straight to
 * the function that turns them into report lines. The fixture tests then run the scenario
 * in-process against a local server, with timers on a clock that moves only when told to, and ask
 * that server directly where it redirects. The last test starts the built application with a
 * substitute xdg-open on its PATH, so the address travels through a real redirect and a second
 * launch before the first process prints its report.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Diagnostics/DiagnosticRunFixture.hpp"
#include "TarvikMacApp/Diagnostics/HandoffScenario.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarvik::testing {
namespace handoff_scenario_tests {

using Lines = std::vector<std::string>;

TEST(HandoffScenarioLines, TheAddressThatCameBackIsShownByItsSchemeHostAndFragment)
{
    // The accent is a separate code point after the e, so 119 f's and the accented e are 120
    // visible characters but 121 code points. The expected fragment keeps the accent and drops
    // "cut", so a cut at 120 bytes or code points would fail here by splitting the last letter.
    const std::string longFragment = std::string(119, 'f') + "e\u0301" + "cut";
    struct Case {
        std::string address;
        std::string cameBack;
        std::string fragment;
    };
    // User, port, path and query are dropped from the address. Without "//" there is no host, so
    // only the scheme shows, and text with no scheme shows "?" in its place.
    for (const Case& each : std::vector<Case>{
             {"viruviredaro://auth-callback#error=access_denied", "viruviredaro://auth-callback",
              "error=access_denied"},
             {"viruviredaro:auth-callback", "viruviredaro://", ""},
             {"https://user@example.org:8443/path?q#", "https://example.org", ""},
             {"no address at all", "?://", ""},
             {"viruviredaro://auth-callback#" + longFragment, "viruviredaro://auth-callback",
              std::string(119, 'f') + "e\u0301"},
         })
        EXPECT_EQ(TarvikMacScenario::cameBackLines(each.address),
                  (Lines{"came back to: " + each.cameBack, "fragment: " + each.fragment,
                         "PASS: the completion handler ran and the app is still alive"}))
            << each.address;
}

// The sign-in's own wait, on a clock the test moves.
class HandoffScenarioTest : public HostedClientFixture {
protected:
    // Declaration order matters: the queue is built on the clock and the sign-in on the queue, and
    // they are destroyed in reverse, so neither outlives what it was given.
    ManualMonotonicClock monotonic;
    MainQueue queue{monotonic};
    TarvikSupabaseAuth auth{queue, session};
};

TEST_F(HandoffScenarioTest, NothingComingBackEndsInTheErrorBranchAfterTheSignInsOwnWait)
{
    // The completion captures done by reference, so it has to run while this test body is still on
    // the stack.
    WorkHandoff work(queue.poster());
    bool done = false;
    ::testing::internal::CaptureStdout();
    TarvikMacScenario::handoff(auth, work, [&] { done = true; });
    const auto opened = opener->waitForOpened(0);
    // Stops here when nothing was opened, because the next check dereferences the result.
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, server->url() + "/auth/v1/verify?token=probe&type=magiclink&redirect_to=viruviredaro%3A%2F%2F"
                                       "auth-callback");
    // With a limit of three minutes this moves the clock to 2:59, where the completion must not
    // have run. The further second lands exactly on 3:00, so the timer has to count as due at the
    // limit itself.
    monotonic.advance(TarvikSupabaseAuth::handoffTimeout - std::chrono::seconds(1));
    queue.runDueTimers();
    queue.drain();
    EXPECT_FALSE(done) << "the wait is the sign-in's own three minutes";
    monotonic.advance(std::chrono::seconds(1));
    queue.runDueTimers();
    // This wait is in real time, unlike the timers. It leaves as soon as done is set and is
    // bounded at 300 rounds of 100 ms, about 30 seconds, so a lost completion fails the test
    // instead of hanging it.
    for (int round = 0; round < 300 && !done; ++round)
        queue.waitAndDrain(std::chrono::milliseconds(100));
    EXPECT_TRUE(done);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "walking the sign-in hand-off with an address that comes straight back\n"
              "came back as an error: The sign-in did not come back. If you finished it in the browser, try once "
              "more.\n"
              "PASS: the app survived the hand-off\n");
}

TEST_F(HandoffScenarioTest, TheBackendSendsAnEmailLinkOnlyBackToTheApplication)
{
    const std::string fragment =
        "#error=access_denied&error_code=otp_expired&error_description=Email+link+is+invalid+or+has+expired";
    // The redirects are already percent-encoded because they are pasted into the query as they
    // are. A foreign site, an empty value and an address with its own fragment (%23 is "#") must
    // all give the same location, so the error fragment is never appended to a second one.
    for (const auto& [redirect, location] : std::vector<std::pair<std::string, std::string>>{
             {"viruviredaro%3A%2F%2Fauth-callback", "viruviredaro://auth-callback"},
             {"https%3A%2F%2Fevil.example%2Fsteal", "viruviredaro://auth-callback"},
             {"viruviredaro%3A%2F%2Fauth-callback%23x", "viruviredaro://auth-callback"},
             {"", "viruviredaro://auth-callback"},
         }) {
        const auto answer = session->send({.url = server->url() +
                                                  "/auth/v1/verify?token=probe&type=magiclink"
                                                  "&redirect_to=" +
                                                  redirect});
        EXPECT_EQ(answer.status, 303) << redirect;
        EXPECT_EQ(answer.header("location"), location + fragment) << redirect;
    }
}

// The whole hand-off in the built application: a stand-in for the desktop's opener fetches the
// address without following its redirect and hands where it points to the running application.
class HandoffRunTest : public DiagnosticRunTest {
protected:
    // The script and the environment are in place before the base SetUp, so anything it starts
    // from them finds both ready.
    void SetUp() override
    {
        // curl writes the headers to standard output and throws the body away, and sed keeps the
        // value of the Location header. HTTP ends header lines with a carriage return, which tr
        // removes, as it would otherwise become the last character of the address.
        const auto script = tools.path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "location=$(curl -s -o /dev/null -D - \"$1\" | sed -n 's/^[Ll]ocation: //p' | "
                                 "tr -d '\\r')\n"
                                 "exec '" TARVIK_VIRUVIREDARO "' \"$location\"\n";
        // A file written through a stream is not executable, and a PATH lookup would not run it.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // The tools folder comes first so that this xdg-open wins over an installed one. The
        // system folders stay for curl, sed and tr.
        environment = {{"PATH", tools.path().string() + ":/usr/bin:/bin"}};
        DiagnosticRunTest::SetUp();
    }

    TempFolder tools;
};

TEST_F(HandoffRunTest, TheCallbackComesBackToTheRunningApplication)
{
    // The fragment is 97 characters long, under the 120 at which the first test sees one cut, so
    // it is expected whole.
    const auto result = run({"-handoff"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "walking the sign-in hand-off with an address that comes straight back\n"
                             "came back to: viruviredaro://auth-callback\n"
                             "fragment: error=access_denied&error_code=otp_expired&error_description=Email+link+is+"
                             "invalid+or+has+expired\n"
                             "PASS: the completion handler ran and the app is still alive\n");
}

} // namespace handoff_scenario_tests
} // namespace tarvik::testing
