/*
 * Checks the table of launch modes against everything made from it: the usage text, the Markdown
 * table, the refusal of unknown options and the choice of a mode that runs without a window. Most
 * tests walk over all modes, so a new one is covered as soon as it is in the table. The last test
 * runs windowless modes with arguments that do not fit and compares the exact words they write.
 */
#include "TarvikMacApp/Launch/LaunchModes.hpp"

#include "Support/WrittenText.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using tarvik::LaunchArguments;
using tarvik::LaunchMode;

namespace {

LaunchArguments launch(std::vector<std::string> arguments)
{
    // The program's path goes in front, as in a real command line, so the tests list only what
    // follows it.
    arguments.insert(arguments.begin(), "/usr/bin/viruviredaro");
    return LaunchArguments(std::move(arguments));
}

// Whether `text` names `option` as a whole word: "-ask" is not named by "-askprobe".
bool names(std::string_view text, std::string_view option)
{
    // A hit inside a longer word does not end the search: in "-askprobe or -ask" the first is
    // followed by a letter and passed over, the second counts. Only what follows is looked at, and
    // a hyphen ends the word.
    for (auto at = text.find(option); at != std::string_view::npos; at = text.find(option, at + 1)) {
        const auto after = at + option.size();
        // The end of the text is tested first, so nothing past it is read. The cast is needed
        // because isalnum is undefined for negative char values.
        if (after == text.size() || !std::isalnum(static_cast<unsigned char>(text[after])))
            return true;
    }
    return false;
}

// Every option of the mode, each valued one followed by a value that itself reads like an option.
std::vector<std::string> everyOption(const LaunchMode& mode)
{
    std::vector<std::string> arguments(mode.flags.begin(), mode.flags.end());
    arguments.insert(arguments.end(), mode.switches.begin(), mode.switches.end());
    for (const auto option : mode.valued) {
        arguments.emplace_back(option);
        // Starts with a hyphen on purpose: a check that took it for an option would refuse it as
        // unknown.
        arguments.emplace_back("-value");
    }
    return arguments;
}

} // namespace

TEST(LaunchModes, EveryModeIsHelpedAndListedWithEachOfItsOptions)
{
    const std::string usage = tarvik::launchUsage();
    const std::string table = tarvik::launchModesTable();
    for (const LaunchMode& mode : tarvik::launchModes()) {
        const std::string name(mode.synopsis);
        EXPECT_FALSE(mode.help.empty()) << name;
        EXPECT_TRUE(mode.help.ends_with("\n")) << name;
        EXPECT_FALSE(mode.summary.empty()) << name;
        EXPECT_NE(usage.find(mode.help), std::string::npos) << name;
        // The summary must be the last cell of its row, so the closing bar and line break are part
        // of the search.
        EXPECT_NE(table.find(std::string(mode.summary) + " |\n"), std::string::npos) << name;
        for (const auto& option : everyOption(mode)) {
            if (option != "-value") {
                EXPECT_TRUE(names(mode.help, option)) << name << " does not say what " << option << " does";
            }
        }
    }
}

TEST(LaunchModes, EveryModeTakesItsOptionsAndAnUnknownOneIsRefused)
{
    for (const LaunchMode& mode : tarvik::launchModes()) {
        auto arguments = everyOption(mode);
        EXPECT_EQ(tarvik::unknownLaunchOption(launch(arguments)), std::nullopt) << mode.synopsis;
        arguments.emplace_back("-bogus");
        EXPECT_EQ(tarvik::unknownLaunchOption(launch(arguments)), "-bogus") << mode.synopsis;
    }
    // An option of one mode beside another, or alone, is not taken as asking for anything.
    const std::pair<std::vector<std::string>, std::string> strays[] = {
        {{"-sendmail", "-to", "someone@example.org"}, "-to"},
        {{"-fail", "0.3"}, "-fail"},
    };
    // What is reported is the option itself and not its value: "-fail" and not "0.3".
    for (const auto& [arguments, stray] : strays)
        EXPECT_EQ(tarvik::unknownLaunchOption(launch(arguments)), stray) << ::testing::PrintToString(arguments);
}

TEST(LaunchModes, EachFlagAsksForOneModeAndOnlyAWindowlessOneRunsAlone)
{
    std::map<std::string_view, std::string_view> claimed;
    for (const LaunchMode& mode : tarvik::launchModes()) {
        for (const auto flag : mode.flags) {
            // emplace keeps the first entry when the flag is already there, so `earlier` names the
            // mode that claimed it first.
            const auto [earlier, fresh] = claimed.emplace(flag, mode.synopsis);
            EXPECT_TRUE(fresh) << flag << " asks for both " << earlier->second << " and " << mode.synopsis;
            // Modes are compared by address, so the loop must go over references; a copy would
            // never be equal. A mode without a run function needs a window, and the answer is then
            // null.
            EXPECT_EQ(tarvik::windowlessLaunchMode(launch({std::string(flag), "value"})), mode.run ? &mode : nullptr)
                << flag;
        }
    }
    EXPECT_EQ(tarvik::windowlessLaunchMode(launch({"-pet", "-screen", "search"})), nullptr);
}

TEST(LaunchModes, AWindowlessModeItsArgumentsDoNotFitSaysWhyWithStatusTwo)
{
    // The arguments fall short in different ways: a missing second value, an unknown kind, an
    // option with nothing after it, a flag alone, and an empty value, which counts as missing.
    const struct {
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {{"-maketool", "docs"},
         "-maketool needs the tool and the brief after it, as in: -maketool docs \"A one-page onboarding guide\"\n"},
        {{"-generate", "poem", "A lighthouse"},
         "There is no kind called \"poem\". Name one of: image, video, audio, 3d.\n"},
        {{"-buildsim", "-say"}, "-buildsim: -say takes the text to send.\n"},
        {{"-brain"}, "-brain needs the folder after it.\n"},
        {{"-playapp", ""}, "-playapp needs the app after it: a FILE.tarvikapp, example:NAME, a link or a code.\n"},
    };
    for (const auto& [arguments, said] : cases) {
        const auto asked = launch(arguments);
        const LaunchMode* mode = tarvik::windowlessLaunchMode(asked);
        ASSERT_NE(mode, nullptr) << arguments.front();
        // Separate files for the two streams, so a message written to the wrong one is noticed.
        std::FILE* out = std::tmpfile();
        std::FILE* errors = std::tmpfile();
        ASSERT_TRUE(out && errors);
        EXPECT_EQ(mode->run(asked, {.out = out, .errors = errors}), 2) << arguments.front();
        // Nothing may reach the normal output, so a script reading it never takes the complaint
        // for a result.
        EXPECT_EQ(tarvik::testing::writtenTextClosing(out), "");
        EXPECT_EQ(tarvik::testing::writtenTextClosing(errors), said);
    }
}
