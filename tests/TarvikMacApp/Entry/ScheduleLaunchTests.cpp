#include "BackendSupport/BackendFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikKit/Schedule/Schedule.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/Entry/ScheduleLaunch.hpp"
#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

namespace tarvik::testing::schedule_launch_tests {

// Schedules against the real backend, whose model provider answers every request with a failure,
// so each run's mission fails for want of a model.
class ScheduleLaunchTest : public BackendFixture {
protected:
    // The provider has to be connected and the user signed in before the secrets are written,
    // since the refresh token stored here comes from that sign-in. The child is started with
    // `TARVIK_SECRETS` set to `file`, so it finds the account without a desktop keychain.
    void SetUp() override
    {
        startForwardingTo(provider);
        user = signIn("ada@example.org");
        provider.handle("/v1/messages", [](const LoopbackRequest&) {
            return LoopbackReply{.status = 500, .body = R"({"error":{"message":"no more replies"}})"};
        });
        FileSecretStore store(folders::appFolder() / "secrets.json");
        store.set(TarvikKeychain::service, TarvikOrbAuth::emailAccount, "ada@example.org");
        store.set(TarvikKeychain::service, TarvikOrbAuth::refreshAccount, user.refresh);
    }

    // Runs the program on `file` and waits for it to end, so a test must set `file` first. It
    // suits runs that end on their own; the signal test needs a stop token and starts the child
    // itself.
    Process::Result schedules(std::vector<std::string> extra)
    {
        Process::Options options;
        options.arguments = {TARVIK_VIRUVIREDARO, "-schedules", file.string()};
        options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
        options.environment = {{"TARVIK_HOME", home.path().string()},
                               {"TARVIK_SECRETS", "file"},
                               {"TARVIK_BACKEND_URL", server->url()},
                               {"TARVIK_BACKEND_KEY", server->publishableKey()},
                               {"PATH", "/usr/bin:/bin"}};
        // Keeps messages about a bad file out of `output`, which the tests match from its first
        // character or expect to be empty.
        options.separateErrorOutput = true;
        options.timeout = std::chrono::seconds(240);
        return Process::run(options);
    }

    // Decodes the file as it is on disk now. Comparing decoded records instead of text lets the
    // program rewrite the layout or fill in a default without failing a test.
    std::vector<TarvikAgentSchedule> written() const
    {
        return json::decode<std::vector<TarvikAgentSchedule>>(json::parse(folder.read(file)));
    }

    LoopbackServer provider;
    SignedIn user;
    TempFolder folder;
    TempFolder work;
    std::filesystem::path file;
};

TEST_F(ScheduleLaunchTest, OnceRunsTheDueScheduleWakesTheOneWaitingOnAFailureAndLeavesTheCloudAlone)
{
    // Has no `lastRun`, so its five-minute cadence is due at once.
    const std::string due =
        R"({"id":"00000000-0000-4000-8000-000000000001","agentID":"builder","brief":"Write hello.py","cadence":{"everyMinutes":{"_0":5}},"isEnabled":true,"runsInCloud":false,"speakOnlyIf":1,"quietRuns":0,"created":1})";
    const std::string cloud =
        R"({"id":"00000000-0000-4000-8000-000000000002","agentID":"cloudy","brief":"b","cadence":{"hourly":{"minute":0}},"isEnabled":true,"runsInCloud":true,"speakOnlyIf":1,"quietRuns":0,"created":2})";
    // Leaves out `isEnabled`, which makes the program report the default it took. It waits for a
    // failed run instead of a time, and its `quietRuns` of 4 would show a reset or an increase in
    // the comparison at the end.
    const std::string waiting =
        R"({"id":"00000000-0000-4000-8000-000000000003","agentID":"fixer","brief":"Mend what broke","cadence":{"onEvent":{"_0":"runFailed"}},"runsInCloud":false,"speakOnlyIf":1,"quietRuns":4,"created":3})";
    file = folder.write("schedules.json", "[" + due + "," + cloud + "," + waiting + "]");
    // Taken before the program runs, as it rewrites this same file.
    const auto before = written();

    const Process::Result result = schedules({"-once", "-in", work.path().string()});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    const std::string& out = result.output;
    // The default the third schedule took is said first.
    EXPECT_TRUE(out.starts_with("schedule 3: \"isEnabled\" missing, taken as on\n"
                                "1 schedule runs in the cloud; nothing runs it here\n"
                                "builder  \u00B7 runStarted\n"))
        << out;
    // The model provider answers with status 500, so the mission fails; that failure is the event
    // the third schedule waits for.
    EXPECT_NE(out.find("builder failed: "), std::string::npos) << out;
    // Counts the timed schedule alone: the cloud one is not run here, and the woken one is
    // reported on a line of its own.
    EXPECT_NE(out.find(" \u2014 due 1, ran 1, spoke 0, failed 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("fixer  \u00B7 runStarted\n"), std::string::npos) << "the waiting schedule ran: " << out;
    EXPECT_NE(out.find("fixer (woken) failed: "), std::string::npos) << out;
    EXPECT_NE(out.find("wake when a run fails \u2014 ran 1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("cloudy"), std::string::npos) << out;

    const auto after = written();
    ASSERT_EQ(after.size(), 3u);
    // A failed timed run still gets a `lastRun`, unlike the woken run below, whose record stays as
    // it was.
    EXPECT_TRUE(after[0].lastRun) << "the run is recorded, failed as it was";
    EXPECT_EQ(after[0].quietRuns, 0);
    EXPECT_EQ(after[1], before[1]) << "the cloud's schedule is written back as it was";
    EXPECT_EQ(after[2], before[2]) << "a failed wake run records nothing";
}

// On its timer until a quit signal: the tick in progress ends with its mission cancelled, the file
// is written, and the status is 0.
TEST_F(ScheduleLaunchTest, ATerminationSignalEndsTheTickInProgressAndSavesTheFile)
{
    std::promise<void> asked;
    // The handler may be called more than once, and setting a promise a second time throws.
    std::once_flag first;
    std::promise<void> release;
    // Shared so that the handler can hold a copy and several requests can wait on the one release.
    auto released = release.get_future().share();
    provider.handle("/v1/messages", [&asked, &first, released](const LoopbackRequest&) {
        std::call_once(first, [&asked] { asked.set_value(); });
        // The limit lets a held request end even when the test gives up before releasing it.
        released.wait_for(std::chrono::seconds(60));
        return LoopbackReply{.status = 500};
    });
    // A daily schedule that has never run is due on the first tick, whatever the time of day.
    file = folder.write(
        "schedules.json",
        R"([{"id":"00000000-0000-4000-8000-000000000001","agentID":"builder","brief":"Write hello.py","cadence":{"daily":{"hour":0,"minute":0}},"isEnabled":true,"runsInCloud":false,"speakOnlyIf":1,"quietRuns":0,"created":1}])");
    std::optional<Process::Result> result;
    // Declared after the result and the promises on purpose: if the check below ends the test
    // early, the thread is destroyed first, which asks the child to stop and joins before the
    // objects it uses go away.
    std::jthread running([&](std::stop_token stop) {
        Process::Options options;
        options.arguments = {TARVIK_VIRUVIREDARO, "-schedules", file.string(), "-in", work.path().string()};
        options.environment = {{"TARVIK_HOME", home.path().string()},
                               {"TARVIK_SECRETS", "file"},
                               {"TARVIK_BACKEND_URL", server->url()},
                               {"TARVIK_BACKEND_KEY", server->publishableKey()},
                               {"PATH", "/usr/bin:/bin"}};
        options.timeout = std::chrono::seconds(240);
        result = Process::run(options, stop);
    });
    ASSERT_EQ(asked.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready)
        << "the schedule's mission never asked its model";
    running.request_stop(); // SIGTERM, as Ctrl-C's SIGINT
    // `result` is written by the thread without a lock, so it may be read only after the join.
    running.join();
    // Released after the child has ended, so that the run is cut short by the signal and not by an
    // answer from the model.
    release.set_value();
    ASSERT_TRUE(result);
    // Tells a child that handled the signal and returned from one the signal killed.
    EXPECT_TRUE(result->exitedNormally()) << "ended by signal " << result->signal;
    EXPECT_EQ(result->exitCode, 0) << result->output;
    EXPECT_NE(result->output.find("builder  \u00B7 runFinished(cancelled)\n"), std::string::npos) << result->output;
    // A cancelled run is counted among the failed ones.
    EXPECT_NE(result->output.find(" \u2014 due 1, ran 1, spoke 0, failed 1\n"), std::string::npos) << result->output;
    EXPECT_TRUE(written().at(0).lastRun) << folder.read(file);
}

TEST_F(ScheduleLaunchTest, AFileItCannotUseIsRefusedAndLeftAsItWas)
{
    // One element and then 1000 more make 1001, the smallest count past the limit of 1000.
    std::string many = "[{}";
    for (int index = 1; index < 1001; ++index)
        many += ",{}";
    many += "]";
    // Schedules are numbered from one in the messages, so the `3` at index 1 is called schedule 2.
    const struct {
        const char* name;
        std::string contents;
        std::string says;
    } cases[] = {
        {"not JSON", "[", " is not JSON: "},
        {"not an array", "{}", " does not hold a list of schedules: a schedules file is a JSON array of schedules."},
        {"an element that is no object", "[{}, 3]", ": schedule 2 is not an object."},
        {"too many", many, " holds 1001 schedules, more than the 1000 it may hold."},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        file = folder.write("schedules.json", bad.contents);
        const Process::Result result = schedules({"-once"});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.errorOutput.find(bad.says), std::string::npos) << result.errorOutput;
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(folder.read(file), bad.contents);
    }
    // Checked after the last case, so it covers all four: none of these files led to a model
    // request.
    EXPECT_TRUE(provider.requests().empty());
}

} // namespace tarvik::testing::schedule_launch_tests
