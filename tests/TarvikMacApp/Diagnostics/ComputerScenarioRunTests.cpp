/*
 * Runs the application with -computerprobe, -desktop and -scenario and checks exit codes, printed
 * lines, saved files and the requests that arrive. One fixture points the run at a loopback
 * server, whose computer answer is the text a test puts in `answer` and whose received bodies
 * collect in `sent`. The other fixture uses the backend with recorded replies and then asks that
 * backend whether the machine is gone. Small helpers split the printed text into lines, so a test
 * can ask for a whole line or for what follows a known start.
 */
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Agents/OrbCustomAgents.hpp"
#include "TarvikMacApp/Diagnostics/DiagnosticRunFixture.hpp"
#include "TarvikMacApp/SkillStore/OrbOverlayStore.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Base64.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace tarvik::testing {

namespace {

// std::getline drops the newline and gives no extra entry for a final one, while blank lines
// inside the text are kept: "a\n\nb\n" becomes "a", "" and "b".
std::vector<std::string> computerRunLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The whole line has to be equal, so a heading or verdict with anything added before or after it
// counts as missing.
bool computerRunHas(const std::string& output, const std::string& line)
{
    const auto lines = computerRunLines(output);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The line after the first that starts with `start`, without that start; empty when there is none.
std::string computerRunValue(const std::string& output, const std::string& start)
{
    // A line that equals `start` also gives an empty text, so a caller testing for emptiness
    // cannot tell it from a line that is not there.
    for (const std::string& line : computerRunLines(output))
        if (line.starts_with(start))
            return line.substr(start.size());
    return {};
}

} // namespace

// The probe against a stand-in computer function, which records what it was sent; the sign-in's
// renewals go to the real backend.
class ComputerProbeRunTest : public DiagnosticRunTest {
protected:
    void SetUp() override
    {
        DiagnosticRunTest::SetUp();
        // The run talks to the loopback server, yet its session was issued by the backend, so
        // renewals have to be passed on for the signed-in tests to work. The query is fixed to the
        // refresh grant, and just the status and body of the answer are handed back.
        fake.handle("/auth/v1/token", [this](const LoopbackRequest& request) {
            const auto answer = call("POST", "/auth/v1/token?grant_type=refresh_token", request.body);
            return LoopbackReply{.status = answer.status, .body = answer.body};
        });
        fake.handle("/functions/v1/computer", [this](const LoopbackRequest& request) {
            // The lock guards `sent` between this handler and the test body. `answer` is read here
            // as well, and the tests change it only between runs.
            const std::lock_guard lock(mutex);
            sent.push_back(json::parse(request.body));
            return LoopbackReply{.status = 200, .body = answer};
        });
    }

    LoopbackServer fake;
    std::mutex mutex;
    std::vector<json::Value> sent;
    std::string answer = "{}";
    TempFolder files;
};

TEST_F(ComputerProbeRunTest, WithoutASessionNothingIsSent)
{
    // The probe treats a missing session as a failure and exits with 1, whereas the two scenarios
    // below report it and exit with 0.
    const auto result = run({"-computerprobe", "status"}, fake.url(""));
    EXPECT_EQ(result.exitCode, 1) << result.errorOutput;
    EXPECT_EQ(result.output, "computer: no session\n");
    // The scenarios say so too, and end as every scenario does.
    for (const char* flag : {"-desktop", "-scenario"}) {
        const auto scenario = run({flag}, fake.url(""));
        EXPECT_EQ(scenario.exitCode, 0) << flag << scenario.errorOutput;
        EXPECT_EQ(scenario.output, "no session \u2014 sign in first\n") << flag;
    }
    // This covers all three runs: a request to the computer path from any one of them would have
    // left a body here.
    EXPECT_TRUE(sent.empty());
}

TEST_F(ComputerProbeRunTest, SendsTheBuiltBodyAndShowsTheStartOfTheAnswer)
{
    signInAsTheApplicationDoes("ada@example.org");
    // The wrapping takes 13 bytes, 11 for {"stdout":" and 2 for "}, so 1287 letters make exactly
    // 1300 and the answer is longer than the 1200 bytes shown.
    answer = "{\"stdout\":\"" + std::string(1300 - 13, 'x') + "\"}";
    ASSERT_EQ(answer.size(), 1300u);
    const auto shown = run({"-computerprobe", "exec", "-sandbox", "sb-1", "-input", "a=1,b=+2,c=x,a=3,=z,d==e,f=12x"},
                           fake.url(""));
    EXPECT_EQ(shown.exitCode, 0) << shown.errorOutput;
    EXPECT_EQ(shown.output, "computer exec HTTP 200: " + answer.substr(0, 1200) + "\n");

    // The opening {"s":" is 6 bytes, and 6 + 1193 = 1199, so the two-byte letter fills bytes 1200
    // and 1201. The cut at 1200 splits it, and the line then ends after the colon with no excerpt.
    answer = "{\"s\":\"" + std::string(1193, 'a') + "\u00e9\"}";
    const auto cut = run({"-computerprobe", "exec", "-sandbox", "sb-1", "-input", "a=1", "-cmd", "ls"}, fake.url(""));
    EXPECT_EQ(cut.output, "computer exec HTTP 200: \n");
    // The bodies are in the order of the runs: the first carries the parsed input list, the second
    // the command alone although -input was given too.
    const std::lock_guard lock(mutex);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], json::parse(R"({"verb":"exec","sandbox":"sb-1",
                                       "body":{"a":3,"b":2,"c":"x","d":"=e","f":"12x"}})"));
    EXPECT_EQ(sent[1], json::parse(R"({"verb":"exec","sandbox":"sb-1","body":{"command":"ls"}})"));
}

TEST_F(ComputerProbeRunTest, TheScreenshotIsSavedByteForByteWhereTheOutputWent)
{
    signInAsTheApplicationDoes("ada@example.org");
    // The explicit length is needed because the bytes include a zero: without it the string would
    // end after 8 bytes and the test would lose the zero and the 0xff that follow.
    const std::string image("\x89PNG\r\n\x1a\n\0\xff", 10);
    answer = json::dump(json::Value{{"image", base64Encode(image)}});
    const auto path = (files.path() / "shot.png").string();
    const auto saved = run({"-computerprobe", "screenshot", "-sandbox", "sb-1", "-out", path}, fake.url(""));
    EXPECT_EQ(saved.exitCode, 0) << saved.errorOutput;
    EXPECT_EQ(readFileIfPresent(path), image);
    // Standard output went to the replaced file: the line is kept on standard error.
    EXPECT_EQ(saved.errorOutput, "computer screenshot HTTP 200: wrote 10 bytes to " + path + "\n");

    // With no image to save, the message goes to the file named by -out. That file held the ten
    // image bytes of the run before, so the exact match below also shows that they were replaced.
    answer = "{\"image\":\"not base64!\"}";
    const auto none = run({"-computerprobe", "screenshot", "-sandbox", "sb-1", "-out", path}, fake.url(""));
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(readFileIfPresent(path), "computer screenshot HTTP 200: no image in the answer\n");

    // A name the output can be opened under but the image's temporary file cannot be made beside.
    answer = json::dump(json::Value{{"image", base64Encode(image)}});
    // A name of 250 bytes still fits the usual limit of 255 for one file name, but leaves room for
    // at most five more.
    const auto unwritable = (files.path() / std::string(250, 'n')).string();
    const auto failed = run({"-computerprobe", "screenshot", "-sandbox", "sb-1", "-out", unwritable}, fake.url(""));
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.errorOutput, "could not write " + unwritable + ": File name too long\n");
    // "-out" as the last argument is no image path: the answer is shown.
    const auto last = run({"-computerprobe", "screenshot", "-out"}, fake.url(""));
    // The 31 characters are the fixed start, 30 up to the space after the colon and then the
    // opening brace of the answer.
    EXPECT_EQ(last.output.substr(0, 31), "computer screenshot HTTP 200: {");
}

// Against the backend's own computer function, where this machine can run its sandboxes.
class ComputerScenarioRunTest : public DiagnosticRunTest {
protected:
    // The options hook is assigned before the base SetUp so that it is in place when that runs,
    // and the sign-in comes last because it needs the prepared backend.
    void SetUp() override
    {
        moreBackendOptions = [](backend::BackendOptions& options) {
            // The shipped recordings are applied to the same options first, and this folder is
            // then appended, so both sets of replays are available.
            shippedRecordings()(options);
            options.moreReplayFolders.push_back(std::filesystem::path(TARVIK_SOURCE_DIR) / "tests" / "TarvikMacApp" /
                                                "Diagnostics" / "Replays");
            options.computer.screenWidth = 640;
            options.computer.screenHeight = 480;
        };
        DiagnosticRunTest::SetUp();
        signInAsTheApplicationDoes(account);
    }

    // The status the computer function gives for `sandbox` now.
    int computerStatus(const std::string& sandbox)
    {
        // Each call signs in again for a fresh access token, under the same account as the run.
        // The tests read a 404 as the machine no longer being there.
        const json::Value request{{"verb", "status"}, {"sandbox", sandbox}};
        return post("/functions/v1/computer", request, signIn(account).access).status;
    }

    const std::string account = "ada@example.org";
};

TEST_F(ComputerScenarioRunTest, DesktopFindsAServedScreenAndReleasesTheMachine)
{
    const auto result = run({"-desktop"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    // A refusal to start a machine still ends with exit code 0, which is why the code is checked
    // first. GTEST_SKIP leaves the test here, so nothing below runs without a machine.
    if (const auto refused = computerRunValue(result.output, "FAILED to start one: "); !refused.empty())
        GTEST_SKIP() << "the computer function cannot run here: " << refused;
    const std::string machine = computerRunValue(result.output, "machine: ");
    ASSERT_FALSE(machine.empty()) << result.output;
    for (const char* line :
         {"\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500 1. A machine",
          "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500 2. Asking for the screen, the way the button does",
          "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500 3. Is that address actually serving a screen?",
          "PASS: a real screen is being served"})
        EXPECT_TRUE(computerRunHas(result.output, line)) << line << "\n" << result.output;
    // The search starts at the "s:" that ends the elapsed time, because the try number, the
    // seconds and the port differ from run to run.
    EXPECT_NE(result.output.find("s: ready=true url=http://127.0.0.1:"), std::string::npos) << result.output;
    EXPECT_TRUE(computerRunValue(result.output, "HTTP 200, ").ends_with(" bytes")) << result.output;
    EXPECT_EQ(computerStatus(machine), 404) << "the machine was released before the end";
}

TEST_F(ComputerScenarioRunTest, SevenStepsBuildTeachRouteAskUseTheComputerAndHandOff)
{
    const auto first = run({"-scenario"});
    EXPECT_EQ(first.exitCode, 0) << first.errorOutput;
    const std::string& output = first.output;
    const std::string rule = "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500 ";
    for (const char* heading : {"1. Building an agent", "2. Teaching it three skills from the library",
                                "3. Ambrel routing a task in that speciality", "4. Asking it to do the work",
                                "5. Asking it about a skill it was given", "6. Giving it the Cloud Computer",
                                "7. Passing work to a colleague", "Done"})
        EXPECT_TRUE(computerRunHas(output, rule + heading)) << heading << "\n" << output;
    for (const char* line :
         {"name:  Replay Helper", "taught: Source everything", "taught: Ask before assuming", "taught: Numbers first",
          "in the brief: Numbers first \u2014 name yes, instructions yes", "routed to: custom.scenario (Replay Helper)",
          "suggests hiring: \u2014", "\u2192 went to the new agent",
          "asking:    find research on whether a calorie deficit really works that way"})
        EXPECT_TRUE(computerRunHas(output, line)) << line << "\n" << output;

    EXPECT_FALSE(computerRunValue(output, "handed to: nova (").empty()) << output;
    // The replies of steps 4 and 5 are cut to 400 and 300 characters with the mark, and step 7's
    // shown text to 220 with the mark always.
    const auto section = [&](const std::string& heading, const std::string& next) {
        // The text starts after the heading and its newline and ends before the blank line in
        // front of the next heading. For step 4 the rule is 25 bytes (eight 3-byte dashes and a
        // space) and the heading 27, so it starts 53 bytes after `from`. A missing heading gives
        // an empty text, which fails the checks on its start.
        const auto from = output.find(rule + heading + "\n");
        const auto to = output.find("\n\n" + rule + next);
        return from == std::string::npos || to == std::string::npos
                   ? std::string()
                   : output.substr(from + rule.size() + heading.size() + 1,
                                   to - from - rule.size() - heading.size() - 1);
    };
    // The mark is one character but three bytes, so the sizes expected below are 403, 303 and 223
    // bytes. They hold as long as the text kept before the mark is made of single-byte characters.
    const std::string mark = "\u2026";
    const std::string work = section("4. Asking it to do the work", "5.");
    EXPECT_TRUE(work.starts_with("Replayed answer (no live model answered): a day at about 1800 calories")) << work;
    EXPECT_TRUE(work.ends_with(mark)) << work;
    EXPECT_EQ(work.size(), 400 + mark.size()) << work;
    const std::string skill = section("5. Asking it about a skill it was given", "6.");
    EXPECT_TRUE(skill.starts_with("Replayed answer (no live model answered): the skill \"Source everything\""))
        << skill;
    EXPECT_TRUE(skill.ends_with(mark)) << skill;
    EXPECT_EQ(skill.size(), 300 + mark.size()) << skill;
    const std::string shown = computerRunValue(output, "shown: ");
    EXPECT_TRUE(shown.ends_with(mark)) << shown;
    EXPECT_EQ(shown.size(), 220 + mark.size()) << shown;

    // Step 6 on the computer function where it can run.
    if (const auto refused = computerRunValue(output, "FAILED to start a machine: "); !refused.empty()) {
        // The test goes on instead of skipping, since the other steps do not depend on a machine
        // and the second run below still has to be checked.
        std::cout << "step 6 not checked, the computer function cannot run here: " << refused << "\n";
    } else {
        // The sum is 1800, the figure the machine has to print on the next line.
        EXPECT_TRUE(computerRunHas(output, "agent asked to run: expr 520 + 610 + 480 + 190")) << output;
        EXPECT_TRUE(computerRunHas(output, "machine said: stdout=1800 exit=0")) << output;
        EXPECT_TRUE(computerRunValue(output, "agent carried on: ").starts_with("Replayed answer")) << output;
        EXPECT_EQ(computerStatus(computerRunValue(output, "machine: ")), 404);
    }

    // A second run, asked something that names no speciality: the dispatcher keeps it, and the
    // stores still hold one agent with its three skills once each.
    const auto second = run({"-scenario", "-ask", "Plan me a day of meals at 1800 calories"});
    EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
    EXPECT_FALSE(computerRunValue(second.output, "routed to: orb (").empty()) << second.output;
    EXPECT_TRUE(computerRunHas(second.output, "\u2192 did NOT go to the new agent")) << second.output;
    // Equal lists in both runs show that teaching the same skills again neither adds nor drops
    // one.
    EXPECT_EQ(computerRunValue(second.output, "skills now: "), computerRunValue(output, "skills now: "));
    // The stores are opened here from the account's own files, so these checks read what the runs
    // saved and not what they printed.
    const TarvikOrbCustomAgentStore agents(TarvikOrbCustomAgentStore::url(account));
    EXPECT_EQ(std::count_if(agents.definitions().begin(), agents.definitions().end(),
                            [](const TarvikAgentDefinition& agent) { return agent.id == "custom.scenario"; }),
              1);
    const TarvikOrbOverlayStore skills(TarvikOrbOverlayStore::url(account));
    // This has to stop the test when the entry is missing, because the next line looks it up with
    // `at`.
    ASSERT_TRUE(skills.overlays().contains("custom.scenario"));
    EXPECT_EQ(skills.overlays().at("custom.scenario").size(), 3u);
}

} // namespace tarvik::testing
