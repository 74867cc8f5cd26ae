/*
 * Checks how launch arguments become an ordered list of start-up steps, and how those steps are
 * then carried out. Most tests compare the steps alone, written as short strings, so nothing is
 * drawn, paired or probed. The rest pass hooks that record their calls, which shows what happens
 * during the start-up task and what is put off until after it. A step that ends the process cuts
 * off what would follow it, and several cases turn on this. The last test covers options that
 * nothing recognises.
 */
#include "TarvikMacApp/Entry/StartupTask.hpp"
#include "TarvikMacApp/Launch/LaunchModes.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using tarvik::LaunchArguments;
using tarvik::StartupStep;
using Kind = tarvik::StartupStep::Kind;

namespace {

// The steps written short: "out:PATH", "args", "unavailable:-flag", "menu", "probe:-flag", "pet".
std::vector<std::string> startupStepNames(std::vector<std::string> arguments)
{
    // The first argument is the program itself, so the tables below can leave it out.
    arguments.insert(arguments.begin(), "/usr/bin/viruviredaro");
    std::vector<std::string> names;
    // Turns each step into its kind followed by what it carries, in the order received. Comparing
    // these lists checks the choice of steps, their values and their order in one go.
    for (const StartupStep& step : tarvik::startupSteps(LaunchArguments(arguments))) {
        switch (step.kind) {
        case Kind::redirectOutput: names.push_back("out:" + step.text); break;
        case Kind::printArguments: names.push_back("args"); break;
        case Kind::selfTest: names.push_back("selftest"); break;
        // `at` throws when a value is missing, so a shot step without both its screen and its path
        // fails the test rather than reading past the end.
        case Kind::renderShot: names.push_back("shot:" + step.values.at(0) + " " + step.values.at(1)); break;
        case Kind::renderLive: {
            std::string live = "live:";
            // The prefix `live:` is 5 characters long, so the first value is added without a space
            // and later ones with one: `chat` and `x.png` give `live:chat x.png`.
            for (const auto& value : step.values)
                live += (live.size() > 5 ? " " : "") + value;
            names.push_back(live);
            break;
        }
        case Kind::renderInstallerArt: names.push_back("dmgart:" + step.text); break;
        case Kind::renderAgentSheet: names.push_back("agentsheet:" + step.text); break;
        case Kind::renderOrbSheet: names.push_back("orbsheet:" + step.text); break;
        case Kind::unavailable: names.push_back("unavailable:" + step.text); break;
        case Kind::installMenuBar: names.push_back("menu"); break;
        case Kind::startProbe: names.push_back("probe:" + step.text); break;
        case Kind::enablePet: names.push_back("pet"); break;
        case Kind::startPairing: names.push_back("pair:" + step.text); break;
        case Kind::openGallery: names.push_back("gallery:" + step.text); break;
        case Kind::openAppStore: names.push_back("appstore"); break;
        case Kind::openMaking: names.push_back("make:" + step.text); break;
        }
    }
    return names;
}

} // namespace

// Where flags stand on the command line does not settle the order of the steps: `-pair` before
// `-appstore` still gives the store first and pairing last.
TEST(StartupTask, StepsFollowTheFlagsInTheirFixedOrder)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> steps;
    };
    // A flag without the values it needs is passed over and the normal start follows, as with a
    // lone `-out`. When a flag is repeated its first use counts. Steps that end the process drop
    // what comes later, so `-args` with `-authprobe` leaves `args` alone, and a sheet flag removes
    // a `-credits` probe given with it. An argument can count twice: in `-agentsheet -pet` the
    // second word is both the companion's flag and the sheet's path.
    const Case cases[] = {
        {{}, {"menu"}},
        {{"-unknown", "value"}, {"menu"}},
        {{"-out"}, {"menu"}},
        {{"-out", "/tmp/a", "-out", "/tmp/b", "-args"}, {"out:/tmp/a", "args"}},
        {{"-args", "-selftest"}, {"selftest"}},
        {{"-whoami", "-selftest", "-credits"}, {"selftest"}},
        {{"-credits", "-args", "-authprobe", "a@b.c"}, {"args"}},
        {{"-shot", "chat"}, {"menu"}},
        {{"-shot", "chat", "x.png", "-args"}, {"args"}},
        {{"-shot", "chat", "x.png"}, {"shot:chat x.png"}},
        {{"-dmgart", "art.png", "-shot", "usage", "u.png"}, {"shot:usage u.png"}},
        {{"-live", "chat"}, {"menu"}},
        {{"-live", "chat", "x.png"}, {"live:chat x.png"}},
        {{"-png", "x.png", "-live", "chat"}, {"live:chat x.png"}},
        {{"-live", "chat", "y.png", "-png", "x.png"}, {"live:chat x.png"}},
        {{"-live", "chat", "-png"}, {"live:chat -png"}}, // "-png" is the path after the screen name
        {{"-live", "replyfile", "r.png", "-reply", "answer.md"}, {"live:replyfile r.png answer.md"}},
        {{"-live", "chat", "x.png", "-dmgart", "art.png"}, {"live:chat x.png"}},
        {{"-dmgart"}, {"menu"}},
        {{"-dmgart", "art.png"}, {"dmgart:art.png"}},
        {{"-out", "o.txt", "-dmgart", "art.png"}, {"out:o.txt", "dmgart:art.png"}},
        // A sheet flag last takes its default file; a flag after it is taken as the path.
        {{"-agentsheet"}, {"menu", "agentsheet:agent-sheet.png"}},
        {{"-orbsheet"}, {"menu", "orbsheet:orb-sheet.png"}},
        {{"-agentsheet", "-pet"}, {"menu", "pet", "agentsheet:-pet"}},
        {{"-orbsheet", "o.png", "-agentsheet", "a.png"}, {"menu", "agentsheet:a.png"}},
        {{"-handoffprobe", "coder"}, {"menu"}},
        {{"-handoffprobe", "coder", "-ask", "why?"}, {"menu", "probe:-handoffprobe"}},
        {{"-skillprobe", "brief"}, {"menu"}},
        {{"-whoami", "-authprobe", "a@b.c", "-mission"}, {"menu", "probe:-authprobe", "probe:-whoami"}},
        // Probes only start once the task is done, so the steps behind them come first and end it.
        {{"-credits", "-pair", "-code"}, {"menu", "pair:", "probe:-credits"}},
        {{"-pair", "-code", "abcd-efgh"}, {"menu", "pair:abcd-efgh"}},
        {{"-pair", "-pet"}, {"menu", "pet", "pair:"}},
        {{"-credits", "-pet", "-agentsheet"}, {"menu", "pet", "agentsheet:agent-sheet.png"}},
        // Every switch of the gallery's page and its chrome demo opens the gallery; an unknown
        // "-demo…" switch is refused; every screen "-screen" names is built.
        {{"-demoChrome"}, {"menu", "gallery:-demoChrome"}},
        {{"-barVariant=2"}, {"menu", "gallery:-barVariant=2"}},
        {{"-noAutoSheets"}, {"menu", "gallery:-noAutoSheets"}},
        {{"-demoGallery", "-autoModel"}, {"menu", "gallery:-demoGallery", "gallery:-autoModel"}},
        {{"-demo"}, {"unavailable:-demo"}},
        // A gallery window this build has opens after the companion; an unknown switch still ends it.
        {{"-demoCharacters", "-pet", "-pair"}, {"menu", "pet", "gallery:-demoCharacters", "pair:"}},
        {{"-pair", "-appstore", "-demoCharacters"}, {"menu", "gallery:-demoCharacters", "appstore", "pair:"}},
        {{"-make", "presentation", "Q3 review", "-pet"}, {"menu", "pet", "make:presentation"}},
        {{"-make", "-pet"}, {"menu", "pet", "make:"}},
        {{"-demoCharacters", "-demoNothing"}, {"unavailable:-demoNothing"}},
        {{"-whoami", "-demoBetaEmpty"}, {"menu", "gallery:-demoBetaEmpty", "probe:-whoami"}},
        {{"-screen", "marketplace"}, {"menu"}},
        {{"-screen", "picker"}, {"menu"}},
        {{"-screen", "agent"}, {"menu"}},
        {{"-screen", "search"}, {"menu"}},
        {{"-screen"}, {"menu"}},
    };
    for (const auto& testCase : cases) {
        // Joins the arguments for the failure message, since the rows have no names.
        std::string shown;
        for (const auto& argument : testCase.arguments)
            shown += argument + " ";
        EXPECT_EQ(startupStepNames(testCase.arguments), testCase.steps) << shown;
    }
}

TEST(StartupTask, ProbesStartInTheirFixedOrderWithWhatTheyRead)
{
    // The flags stand in exactly the reverse of the order expected below, so steps that merely
    // followed the command line would fail. Words without a dash are the values that the probes
    // before them need.
    std::vector<std::string> everyProbe = {
        "-runprobe",      "p",           "-wiredump",  "m",           "-credits",
        "-whoami",        "-scenario",   "-here",      "-web",        "-deploy",
        "-window",        "-connectors", "-desktop",   "-sendmail",   "-keyconnectors",
        "-github",        "-vercelwhy",  "-handoff",   "-skillwrite", "d",
        "-skillimport",   "r",           "-toolprobe", "m",           "-handoffprobe",
        "nova",           "-ask",        "q",          "-routeprobe", "t",
        "-skillprobe",    "b",           "q2",         "-buildagent", "d2",
        "-computerprobe", "ls",          "-askprobe",  "hi",          "-authprobe",
        "a@b.c",
    };
    // The start order is fixed and has to be updated here when a probe is added or moved.
    const std::vector<std::string> order = {
        "probe:-authprobe",  "probe:-askprobe",     "probe:-computerprobe", "probe:-buildagent",    "probe:-skillprobe",
        "probe:-routeprobe", "probe:-handoffprobe", "probe:-toolprobe",     "probe:-skillimport",   "probe:-skillwrite",
        "probe:-handoff",    "probe:-vercelwhy",    "probe:-github",        "probe:-keyconnectors", "probe:-sendmail",
        "probe:-desktop",    "probe:-connectors",   "probe:-window",        "probe:-deploy",        "probe:-web",
        "probe:-here",       "probe:-scenario",     "probe:-whoami",        "probe:-credits",       "probe:-wiredump",
        "probe:-runprobe",
    };
    auto expected = order;
    expected.insert(expected.begin(), "menu");
    EXPECT_EQ(startupStepNames(everyProbe), expected);

    // What one probe read at start-up, looked up by its flag.
    const auto probeOf = [](std::vector<std::string> arguments, const std::string& flag) {
        // Returns what the named probe read. If the probe is not among the steps, the test is
        // marked as failed and empty values are returned, because a fatal check cannot be used in
        // a function with a result.
        arguments.insert(arguments.begin(), "app");
        for (const auto& step : tarvik::startupSteps(LaunchArguments(arguments)))
            if (step.kind == Kind::startProbe && step.text == flag)
                return step.probe;
        ADD_FAILURE() << flag << " not started";
        return StartupStep::ProbeValues{};
    };
    using Team = std::vector<std::string>;
    // Used when `-team` is absent or has nothing after it. A value that holds no names, such as
    // `,,`, is different: it gives an empty team and not this one.
    const Team defaultTeam{"nova", "iris", "forge", "aegis"};
    EXPECT_EQ(probeOf({"-routeprobe", "fix it"}, "-routeprobe").team, defaultTeam);
    EXPECT_EQ(probeOf({"-routeprobe", "fix it", "-team"}, "-routeprobe").team, defaultTeam);
    EXPECT_EQ(probeOf({"-routeprobe", "fix it", "-team", ",,"}, "-routeprobe").team, Team{});
    // The list is split at commas and empty parts are dropped, but spaces stay: `,iris,, forge`
    // gives `iris` and ` forge` with its leading space.
    EXPECT_EQ(probeOf({"-team", ",iris,, forge", "-routeprobe", "x"}, "-routeprobe").team, (Team{"iris", " forge"}));
    // Sub-flags are read wherever they are, and one value serves every probe reading it.
    // Values are taken literally, flags or not, from the first occurrence on.
    const auto ask = probeOf({"-askprobe", "-model", "-agent", "nova", "-model", "Sonnet"}, "-askprobe");
    // The word after `-askprobe` is its question, even though it looks like a flag. That same
    // `-model` is also the first one found, so the model becomes the next word, `-agent`, and the
    // later `-model Sonnet` is ignored.
    EXPECT_EQ(ask.values, Team{"-model"});
    EXPECT_EQ(ask.model, "-agent");
    EXPECT_EQ(ask.agent, "nova");
    // One `-team` is read by both probes here: this call looks at the hand-off probe, the next one
    // at the route probe.
    const auto handoff = probeOf({"-team", "iris", "-handoffprobe", "nova", "-ask", "why?", "-routeprobe", "r"},
                                 "-handoffprobe");
    EXPECT_EQ(handoff.ask, "why?");
    EXPECT_EQ(handoff.team, Team{"iris"});
    EXPECT_EQ(
        probeOf({"-handoffprobe", "nova", "-ask", "why?", "-routeprobe", "r", "-team", "iris"}, "-routeprobe").team,
        Team{"iris"});
    EXPECT_EQ(probeOf({"-skillprobe", "brief", "question"}, "-skillprobe").values, (Team{"brief", "question"}));
    EXPECT_EQ(probeOf({"-computerprobe", "screenshot", "-sandbox", "sb1"}, "-computerprobe").sandbox, "sb1");
    EXPECT_TRUE(probeOf({"-whole", "-wiredump", "m"}, "-wiredump").whole);
    EXPECT_FALSE(probeOf({"-wiredump", "m"}, "-wiredump").whole);
}

// The `startTask` hook stores tasks instead of running them, so the test decides when a probe runs
// and can see that none did before.
TEST(StartupTask, AProbeRunsAfterTheTaskAndEndsTheProcess)
{
    std::vector<std::string> happened;
    std::vector<std::function<void()>> started;
    const tarvik::StartupHooks hooks{
        .installMenuBar = [&] { happened.push_back("menu"); },
        .enablePet = [&] { happened.push_back("pet"); },
        .startPairing = [&](std::optional<TarvikPairingCode>) { happened.push_back("pair"); },
        .startTask = [&](std::function<void()> task) { started.push_back(std::move(task)); },
        .runProbe = [&](const StartupStep& probe) { happened.push_back("run " + probe.text); },
        .endProcess = [&](int status) { happened.push_back("end " + std::to_string(status)); },
    };
    // Both probes are queued in the fixed order, `-web` before `-here`, and the companion's hook
    // has already run by the time the call returns.
    tarvik::runStartupTask(LaunchArguments({"app", "-web", "-here", "-pet"}), hooks);
    EXPECT_EQ(happened, (std::vector<std::string>{"menu", "pet"})) << "no probe runs inside the start-up task";
    ASSERT_EQ(started.size(), 2u);
    // Runs the first queued task by hand. It calls `runProbe` with its step and adds nothing else
    // to the list.
    started.front()();
    EXPECT_EQ(happened, (std::vector<std::string>{"menu", "pet", "run -web"}));

    happened.clear();
    // Printing the arguments ends the process with status 0, and neither the menu bar nor the
    // companion is reached, although `-pet` was given.
    tarvik::runStartupTask(LaunchArguments({"app", "-pet", "-args"}), hooks);
    EXPECT_EQ(happened, std::vector<std::string>{"end 0"}) << "the menu-bar item comes after the argument list";
}

// Decides from the steps whether a start can run by itself and end. `-credits` with a sheet counts
// as alone because the sheet drops the probe, while `-shot` without a path is passed over and
// leaves a normal start.
TEST(StartupTask, OnlyTheModesThatEndTheProcessRunAlone)
{
    struct Case {
        std::vector<std::string> arguments;
        bool alone;
    };
    const Case cases[] = {
        {{"app"}, false},
        {{"app", "-args"}, true},
        {{"app", "-selftest", "-whoami"}, true},
        {{"app", "-credits", "-agentsheet"}, true},
        {{"app", "-shot", "chat"}, false},
        {{"app", "-whoami"}, false},
        {{"app", "-demoNothing", "-agentsheet"}, false}, // refused as unbuilt before the sheet is reached
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(tarvik::startupRunsAlone(tarvik::startupSteps(LaunchArguments(testCase.arguments))), testCase.alone)
            << testCase.arguments.back();

    // The mode is handed the step; its status is the process's.
    std::vector<std::string> ran;
    // These steps are the menu bar, the companion and the sheet; the sheet has already pushed out
    // the `-whoami` probe.
    const auto steps = tarvik::startupSteps(LaunchArguments({"app", "-whoami", "-pet", "-orbsheet", "o.png"}));
    // The arguments passed here are just the program's name, so the mode has to come from the
    // steps. The 7 is a status no default would give, which shows that the mode's own result is
    // handed back.
    EXPECT_EQ(tarvik::runAloneStartup(LaunchArguments({"app"}), steps,
                                      [&](const StartupStep& mode) {
                                          ran.push_back(mode.text);
                                          return 7;
                                      }),
              7);
    EXPECT_EQ(ran, std::vector<std::string>{"o.png"}) << "nothing before the sheet runs in its process";
}

// Pairing starts in each of these cases. A code that is missing or does not parse is passed on as
// no code and does not stop it.
TEST(StartupTask, PairingTakesTheCodeOnlyWhenItParses)
{
    struct Case {
        std::vector<std::string> arguments;
        std::optional<TarvikPairingCode> code;
    };
    // `-code` may stand before `-pair`. Its text is read in upper case and in two groups, so `abcd
    // efgh` becomes `ABCD` and `EFGH`, while `000 000` does not parse.
    const Case cases[] = {
        {{"app", "-pair"}, std::nullopt},
        {{"app", "-pair", "-code"}, std::nullopt},
        {{"app", "-pair", "-code", "000 000"}, std::nullopt},
        {{"app", "-code", "abcd efgh", "-pair"}, TarvikPairingCode{"ABCD", "EFGH"}},
    };
    for (const Case& testCase : cases) {
        // A list of optionals tells a call without a code, which is one empty entry, from no call
        // at all, which is an empty list.
        std::vector<std::optional<TarvikPairingCode>> pairings;
        // `runProbe` is left out, as no case names a probe; the other hooks do nothing, so pairing
        // is all that gets recorded.
        tarvik::runStartupTask(
            LaunchArguments(testCase.arguments),
            {.installMenuBar = [] {},
             .enablePet = [] {},
             .startPairing = [&](std::optional<TarvikPairingCode> code) { pairings.push_back(code); },
             .startTask = [](std::function<void()>) {},
             .endProcess = [](int) {}});
        EXPECT_EQ(pairings, std::vector<std::optional<TarvikPairingCode>>{testCase.code});
    }
}

TEST(StartupTask, AnOptionNothingKnowsIsNamedUnlessItIsAValue)
{
    // An unknown word is named exactly as it was typed. Words that are no option at all pass: an
    // address, a lone `-` and the negative number `-5`. In the `-askprobe` row the first `-model`
    // is the question and the second takes `Claude Haiku 4.5` as its value.
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> unknown;
    } cases[] = {
        {{}, std::nullopt},
        {{"-bogus"}, "-bogus"},
        {{"-pet", "-Classic"}, "-Classic"},
        {{"-screen", "search", "-projekt", "/tmp"}, "-projekt"},
        // A value may begin with "-", and the toolkit's own options are known.
        {{"-askprobe", "-model", "-model", "Claude Haiku 4.5"}, std::nullopt},
        {{"-platform", "offscreen", "-style", "fusion"}, std::nullopt},
        {{"-demoGallery", "-autoDrawer", "-barVariant=2"}, std::nullopt},
        {{"viruviredaro://auth?code=1", "-", "-5"}, std::nullopt},
    };
    for (const auto& [arguments, unknown] : cases) {
        // The program's path has to come first, as on a real command line, so that the row's words
        // are read as its arguments.
        std::vector<std::string> all{"/usr/bin/viruviredaro"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(tarvik::unknownLaunchOption(LaunchArguments(all)), unknown) << ::testing::PrintToString(arguments);
    }
}
