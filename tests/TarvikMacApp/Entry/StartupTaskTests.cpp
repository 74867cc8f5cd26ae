#include "TarvikMacApp/Entry/StartupTask.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using tarvik::LaunchArguments;
using tarvik::StartupStep;
using Kind = tarvik::StartupStep::Kind;

namespace {

// The steps written short: "out:PATH", "args", "unavailable:-flag", "menu", "probe:-flag", "pet".
std::vector<std::string> startupStepNames(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "/usr/bin/viruviredaro");
    std::vector<std::string> names;
    for (const StartupStep& step : tarvik::startupSteps(LaunchArguments(arguments))) {
        switch (step.kind) {
        case Kind::redirectOutput: names.push_back("out:" + step.text); break;
        case Kind::printArguments: names.push_back("args"); break;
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

TEST(StartupTask, StepsFollowTheFlagsInTheirFixedOrder)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {{}, {"menu"}},
        {{"-unknown", "value"}, {"menu"}},
        {{"-out"}, {"menu"}},
        {{"-out", "/tmp/a", "-out", "/tmp/b", "-args"}, {"out:/tmp/a", "args"}},
        {{"-args", "-selftest"}, {"unavailable:-selftest"}},
        {{"-shot", "chat"}, {"menu"}},
        {{"-shot", "chat", "x.png", "-args"}, {"args"}},
        {{"-shot", "chat", "x.png"}, {"unavailable:-shot"}},
        {{"-live", "chat"}, {"menu"}},
        {{"-live", "chat", "x.png"}, {"unavailable:-live"}},
        {{"-png", "x.png", "-live", "chat"}, {"unavailable:-live"}},
        {{"-live", "chat", "-png"}, {"unavailable:-live"}}, // "-png" is the path after the screen name
        {{"-dmgart"}, {"menu"}},
        {{"-dmgart", "art.png"}, {"unavailable:-dmgart"}},
        {{"-agentsheet"}, {"menu", "unavailable:-agentsheet"}},
        {{"-handoffprobe", "coder"}, {"menu"}},
        {{"-handoffprobe", "coder", "-ask", "why?"}, {"menu", "probe:-handoffprobe"}},
        {{"-skillprobe", "brief"}, {"menu"}},
        {{"-whoami", "-authprobe", "a@b.c", "-mission"}, {"menu", "probe:-authprobe", "probe:-whoami"}},
        // Probes only start once the task is done, so the steps behind them come first and end it.
        {{"-credits", "-pair", "-code"}, {"menu", "pair:", "probe:-credits"}},
        {{"-pair", "-code", "abcd-efgh"}, {"menu", "pair:abcd-efgh"}},
        {{"-pair", "-pet"}, {"menu", "pet", "pair:"}},
        {{"-credits", "-pet", "-agentsheet"}, {"menu", "pet", "unavailable:-agentsheet"}},
        // The design gallery is refused like any unbuilt mode; every screen "-screen" names is built.
        {{"-demoChrome"}, {"unavailable:-demoChrome"}},
        {{"-barVariant=2"}, {"unavailable:-barVariant=2"}},
        {{"-noAutoSheets"}, {"unavailable:-noAutoSheets"}},
        {{"-demo"}, {"unavailable:-demo"}},
        // A gallery window this build has opens after the companion; an unknown switch still ends it.
        {{"-demoCharacters", "-pet", "-pair"}, {"menu", "pet", "gallery:-demoCharacters", "pair:"}},
        {{"-pair", "-appstore", "-demoCharacters"}, {"menu", "gallery:-demoCharacters", "appstore", "pair:"}},
        {{"-make", "presentation", "Q3 review", "-pet"}, {"menu", "pet", "make:presentation"}},
        {{"-make", "-pet"}, {"menu", "pet", "make:"}},
        {{"-demoCharacters", "-demoChrome"}, {"unavailable:-demoChrome"}},
        {{"-whoami", "-demoBetaEmpty"}, {"menu", "gallery:-demoBetaEmpty", "probe:-whoami"}},
        {{"-screen", "marketplace"}, {"menu"}},
        {{"-screen", "picker"}, {"menu"}},
        {{"-screen", "agent"}, {"menu"}},
        {{"-screen", "search"}, {"menu"}},
        {{"-screen"}, {"menu"}},
    };
    for (const auto& testCase : cases) {
        std::string shown;
        for (const auto& argument : testCase.arguments)
            shown += argument + " ";
        EXPECT_EQ(startupStepNames(testCase.arguments), testCase.steps) << shown;
    }
}

TEST(StartupTask, AProbeRunsAfterTheTaskAndEndsTheProcess)
{
    std::vector<std::string> happened;
    std::vector<std::function<void()>> started;
    const tarvik::StartupHooks hooks{
        .installMenuBar = [&] { happened.push_back("menu"); },
        .enablePet = [&] { happened.push_back("pet"); },
        .startPairing = [&](std::optional<TarvikPairingCode>) { happened.push_back("pair"); },
        .startTask = [&](std::function<void()> task) { started.push_back(std::move(task)); },
        .endProcess = [&](int status) { happened.push_back("end " + std::to_string(status)); },
    };
    tarvik::runStartupTask(LaunchArguments({"app", "-web", "-here"}), hooks);
    EXPECT_EQ(happened, std::vector<std::string>{"menu"});
    ASSERT_EQ(started.size(), 2u);
    started.front()();
    EXPECT_EQ(happened, (std::vector<std::string>{"menu", "end 2"}));

    happened.clear();
    tarvik::runStartupTask(LaunchArguments({"app", "-pet", "-dmgart", "art.png"}), hooks);
    EXPECT_EQ(happened, std::vector<std::string>{"end 2"}) << "the menu-bar item comes after the renderers";

    happened.clear();
    tarvik::runStartupTask(LaunchArguments({"app", "-pet"}), hooks);
    EXPECT_EQ(happened, (std::vector<std::string>{"menu", "pet"}))
        << "the companion comes up once the tray item is there";
}

TEST(StartupTask, PairingTakesTheCodeOnlyWhenItParses)
{
    struct Case {
        std::vector<std::string> arguments;
        std::optional<TarvikPairingCode> code;
    };
    const Case cases[] = {
        {{"app", "-pair"}, std::nullopt},
        {{"app", "-pair", "-code"}, std::nullopt},
        {{"app", "-pair", "-code", "000 000"}, std::nullopt},
        {{"app", "-code", "abcd efgh", "-pair"}, TarvikPairingCode{"ABCD", "EFGH"}},
    };
    for (const Case& testCase : cases) {
        std::vector<std::optional<TarvikPairingCode>> pairings;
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
