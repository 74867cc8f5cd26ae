/*
 * Calls the parts behind the computer diagnostics directly: the probe's request building and
 * excerpt, the wait for a screen, the checks made on a machine, the verdict on a page, the cutting
 * of replies and the release of a machine. The desktop parts take their clock, answers and output
 * as functions, so tests can script failures and collect lines without a server or real waiting.
 * The release test is the exception, with a loopback server, environment variables and the real
 * clock.
 */
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikMacApp/Diagnostics/AgentScenario.hpp"
#include "TarvikMacApp/Diagnostics/ComputerProbe.hpp"
#include "TarvikMacApp/Diagnostics/DesktopScenario.hpp"
#include "TarvikMacApp/Diagnostics/ScenarioScript.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace computer_scenario_tests {

using tarvik::json::Value;

// In the first list the later `a` replaces the earlier one, "+2" is read as 2, "=z" is dropped for
// having no name, and only the first "=" separates, so "d==e" gives "=e". "12x" is not wholly a
// number and stays text.
TEST(ComputerProbe, TheInputListBecomesAnObjectOfNumbersAndTexts)
{
    // The second list keeps only x: empty pieces, a name without a value and a piece without "="
    // are left out. In the third, the largest signed 64-bit number stays a number while one more
    // becomes text, as do a bare sign and "+-1".
    const struct {
        std::string list;
        Value object;
    } cases[] = {
        {"a=1,b=+2,c=x,a=3,=z,d==e,f=12x", tarvik::json::parse(R"({"a":3,"b":2,"c":"x","d":"=e","f":"12x"})")},
        {",,x=-5,,y=,z", tarvik::json::parse(R"({"x":-5})")},
        {"big=9223372036854775807,over=9223372036854775808,sign=+,minus=-,both=+-1",
         tarvik::json::parse(R"({"big":9223372036854775807,"over":"9223372036854775808","sign":"+","minus":"-",
                          "both":"+-1"})")},
        {"", Value::object()},
    };
    for (const auto& example : cases)
        EXPECT_EQ(TarvikMacComputerProbe::inputObject(example.list), example.object) << example.list;
}

TEST(ComputerProbe, TheBodyCarriesTheCommandInsteadOfTheInput)
{
    const std::vector<std::string> both{"app", "-computerprobe", "exec", "-input", "a=1", "-cmd", "ls"};
    EXPECT_EQ(TarvikMacComputerProbe::request("exec", "sb-1", both),
              tarvik::json::parse(R"({"verb":"exec","sandbox":"sb-1","body":{"command":"ls"}})"));
    // The -cmd at the end has no value after it and counts as not given, so the input list is used
    // after all.
    const std::vector<std::string> inputOnly{"app", "-computerprobe", "input", "-input", "x=4,action=click", "-cmd"};
    EXPECT_EQ(TarvikMacComputerProbe::request("input", std::nullopt, inputOnly),
              tarvik::json::parse(R"({"verb":"input","body":{"x":4,"action":"click"}})"));
    // Without a sandbox, input or command the keys are left out altogether, not sent as null or
    // empty.
    EXPECT_EQ(TarvikMacComputerProbe::request("status", std::nullopt, {"app", "-computerprobe", "status"}),
              tarvik::json::parse(R"({"verb":"status"})"));
}

TEST(ComputerProbe, AnAnswerIsShownToItsFirst1200BytesAndNotAtAllWhenCutInsideACharacter)
{
    const std::string long1300(1300, 'a');
    EXPECT_EQ(TarvikMacComputerProbe::excerpt(long1300), std::string(1200, 'a'));
    EXPECT_EQ(TarvikMacComputerProbe::excerpt("{\"ok\":true}"), "{\"ok\":true}");
    // "é" is two bytes: the 1200th byte is its first half.
    EXPECT_EQ(TarvikMacComputerProbe::excerpt(std::string(1199, 'a') + "\u00e9tc"), "");
    // Here 1198 + 2 = 1200, so the accented letter just fits and is kept, while one more letter in
    // front, as above, empties the whole excerpt.
    EXPECT_EQ(TarvikMacComputerProbe::excerpt(std::string(1198, 'a') + "\u00e9tc"), std::string(1198, 'a') + "\u00e9");
}

// The screen loop on a clock of its own: each pause moves it on, and nothing really waits.
struct ScreenLoop {
    // Starting from zero makes the times in the printed lines plain multiples of the pauses,
    // beginning with "at 0s".
    std::chrono::steady_clock::duration now{};
    std::vector<std::chrono::seconds> pauses;
    std::vector<std::string> lines;

    std::optional<std::string> run(const std::function<Value(int attempt)>& answer)
    {
        int attempt = 0;
        // The two functions capture this object: the first reads `now`, the second moves it. Time
        // therefore passes only in pauses, and the third try comes at 3 + 3 = 6 seconds.
        const TarvikMacDesktopScenario::Pacing pacing{[this] { return now; },
                                                      [this](std::chrono::seconds pause) {
                                                          pauses.push_back(pause);
                                                          now += pause;
                                                      }};
        // The counter is raised before each answer, so `attempt` is 1 for the first and matches
        // the number in the "try" lines.
        return TarvikMacDesktopScenario::awaitScreen([&] { return answer(++attempt); }, pacing,
                                                     [this](const std::string& line) { lines.push_back(line); });
    }
};

TEST(DesktopScenario, TheScreenIsAskedForTwentyTimesThreeSecondsApart)
{
    ScreenLoop loop;
    const auto address = loop.run([](int attempt) -> Value {
        // An exception costs one try and is printed without a time. The wait then goes on with the
        // next try.
        if (attempt == 2)
            throw std::runtime_error("The server is busy.");
        // A number is not a yes, and neither is a ready screen without a usable address.
        if (attempt == 3)
            return tarvik::json::parse(R"({"ready":true,"url":"not an address"})");
        if (attempt == 4)
            return tarvik::json::parse(R"({"ready":true})");
        return tarvik::json::parse(R"({"ready":1,"url":"http://127.0.0.1:6080/vnc.html","stage":"booting"})");
    });
    EXPECT_FALSE(address);
    // Twenty tries give a line each, and the closing failure line makes 21.
    ASSERT_EQ(loop.lines.size(), 21u);
    EXPECT_EQ(loop.lines[0], "try 1 at 0s: ready=false url=http://127.0.0.1:6080/vnc.html stage=booting ");
    EXPECT_EQ(loop.lines[1], "try 2: FAILED The server is busy.");
    // The spaces around a missing stage and a missing error are still printed, which is why the
    // line ends in two of them.
    EXPECT_EQ(loop.lines[2], "try 3 at 6s: ready=true url=not an address  ");
    EXPECT_EQ(loop.lines[3], "try 4 at 9s: ready=true url=\u2014  ");
    // Nineteen pauses of 3 seconds come before the twentieth try, hence 57.
    EXPECT_EQ(loop.lines[19].substr(0, 14), "try 20 at 57s:");
    EXPECT_EQ(loop.lines[20], "FAILED: the screen never became ready \u2014 this is the spinner people see");
    // The twentieth try is paused after too, before the failure line.
    EXPECT_EQ(loop.pauses, std::vector<std::chrono::seconds>(20, std::chrono::seconds(3)));
}

TEST(DesktopScenario, AReadyScreenWithAnAddressEndsTheWait)
{
    ScreenLoop loop;
    const auto address = loop.run([](int attempt) {
        return attempt < 3 ? tarvik::json::parse(R"({"ready":false,"error":"still starting"})")
                           : tarvik::json::parse(R"({"ready":true,"url":"http://127.0.0.1:1/vnc.html?token=t"})");
    });
    EXPECT_EQ(address, "http://127.0.0.1:1/vnc.html?token=t");
    EXPECT_EQ(loop.lines,
              (std::vector<std::string>{"try 1 at 0s: ready=false url=\u2014  error=still starting",
                                        "try 2 at 3s: ready=false url=\u2014  error=still starting",
                                        "try 3 at 6s: ready=true url=http://127.0.0.1:1/vnc.html?token=t  "}));
    // Three tries but two pauses: a usable answer returns at once, without a pause or a closing
    // line.
    EXPECT_EQ(loop.pauses.size(), 2u);
}

TEST(DesktopScenario, EachDiagnosticPrintsWhatItSaidOrNothing)
{
    std::vector<std::string> commands;
    std::vector<std::string> lines;
    TarvikMacDesktopScenario::diagnose(
        [&](const std::string& command) {
            // The command is recorded before the size is looked at, so a size of 2 means the
            // second command is being run.
            commands.push_back(command);
            if (commands.size() == 2)
                throw std::runtime_error("no such computer");
            if (commands.size() == 3)
                return TarvikComputerRun{" \n\t", "\n", 0};
            // An exit code of 1 does not hide the output. Both texts are trimmed and joined with a
            // newline, giving "/usr/bin/x\nwarning", whereas the blank texts of the third command
            // and the exception of the second come out as "(nothing)".
            return TarvikComputerRun{"\n/usr/bin/x\n", "warning\n", 1};
        },
        [&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "is netstat there at all: /usr/bin/x\nwarning");
    EXPECT_EQ(lines[1], "is ss there: (nothing)");
    EXPECT_EQ(lines[2], "what is listening, per ss: (nothing)");
    // curl drops the page and prints just its status code. The part after || runs when curl fails
    // or is not installed, so something is printed either way.
    EXPECT_EQ(commands[7], "curl -s -o /dev/null -w '%{http_code}' http://127.0.0.1:6080/vnc.html || echo no-curl");
}

TEST(DesktopScenario, APageIsAScreenWhenItsStartNamesOne)
{
    // Letter case does not matter, and either "canvas" or "vnc" is enough. In the third case the
    // word comes after 400 spaces, too far in to count as the start of the page.
    const struct {
        std::string body;
        std::string verdict;
    } cases[] = {
        {"<html><CaNvAs id=screen>", "PASS: a real screen is being served"},
        {"<title>noVNC</title>", "PASS: a real screen is being served"},
        {std::string(400, ' ') + "vnc", "SUSPECT: something answered, but it does not look like a screen"},
        {"", "SUSPECT: something answered, but it does not look like a screen"},
    };
    for (const auto& example : cases) {
        const auto lines = TarvikMacDesktopScenario::pageLines(200, example.body);
        // The lines are the status with the full size in bytes, the verdict, and the start of the
        // page.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "HTTP 200, " + std::to_string(example.body.size()) + " bytes");
        EXPECT_EQ(lines[1], example.verdict) << example.body;
    }
    // The start shown is 200 characters of text read leniently.
    EXPECT_EQ(TarvikMacDesktopScenario::pageLines(404, std::string(300, 'x') + "\xff")[2], std::string(200, 'x'));
    // The byte 0xff is never valid UTF-8, so it is shown as the replacement character instead of
    // making the text fail.
    EXPECT_EQ(TarvikMacDesktopScenario::pageLines(404, "a\xff")[2], "a\ufffd");
}

TEST(AgentScenario, ARepliesIsCutToItsLimitWithAMarkOnlyWhenCut)
{
    // A text of exactly 400 stays as it is, and one of 401 loses its last character and gains the
    // mark. In the third case 399 letters and the accented one make 400, so the "y" is what is
    // cut.
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {std::string(400, 'x'), std::string(400, 'x')},
        {std::string(401, 'x'), std::string(400, 'x') + "\u2026"},
        // Characters, not bytes: an accented letter written in two code points is one.
        {std::string(399, 'x') + "e\u0301y", std::string(399, 'x') + "e\u0301\u2026"},
    };
    for (const auto& example : cases)
        EXPECT_EQ(TarvikMacAgentScenario::cut(example.text, 400), example.shown) << example.text.size();
}

// A machine whose kill is never answered is waited for only up to the limit, so that a scenario
// always ends.
TEST(ScenarioRelease, AKillThatNeverAnswersIsWaitedForOnlyUpToTheLimit)
{
    tarvik::testing::LoopbackServer server;
    // The stream is opened and left unfinished, so the kill request gets no complete answer while
    // the release is being timed.
    const auto hanging = server.stream("/functions/v1/computer");
    const tarvik::testing::ScopedEnvironment address("TARVIK_BACKEND_URL", server.url(""));
    const tarvik::testing::ScopedEnvironment key("TARVIK_BACKEND_KEY", "publishable");
    const auto started = std::chrono::steady_clock::now();
    TarvikMacScenario::release(
        "sb-9", [] { return std::optional<std::string>("token"); }, std::chrono::seconds(1));
    // The bound is far above the limit of one second, so a slow computer still passes while a wait
    // without a limit does not.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    hanging->finish();
    const auto requests = server.requests();
    // Exactly one request means that the kill is not sent again after the limit has passed.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(tarvik::json::parse(requests[0].body), tarvik::json::parse(R"({"verb":"kill","sandbox":"sb-9"})"));
}

} // namespace computer_scenario_tests
