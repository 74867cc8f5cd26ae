#include "Support/TempFolder.hpp"
#include "Support/WrittenText.hpp"
#include "TarvikMacApp/Entry/BrainLaunch.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikMacApp/Entry/PlayAppLaunch.hpp"
#include "TarvikMacApp/Publishing/DeadControlsLaunch.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::testing::terminal_text_launch_tests {

namespace {

// What another person's document, a folder's file names or an earlier brain may hold to take over
// the terminal of whoever prints them.
const std::vector<std::pair<std::string, std::string>> hostileValues = {
    {"window title", "\x1B]0;owned\x07"},
    {"clear screen", "\x1B[2J\x1B[H"},
    {"hidden text", "\x1B[8msecret"},
    {"link", "\x1B]8;;https://attacker.example/\x1B\\click\x1B]8;;\x1B\\"},
    {"forged line", "x\nFAILED: everything"},
    {"overwritten line", "x\rFAILED: everything"},
    {"cut", std::string("a\0b", 3)},
    {"eight-bit CSI", "\xC2\x9B"
                      "2J"},
    {"reordered", "\xE2\x80\xAEtxt-exe"},
    {"not UTF-8", "st\xBBore"},
};

// The benign value every printing is compared with.
const std::string plainValue = "plain";

std::size_t occurrences(const std::string& text, std::string_view part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The value between two markers, so that a cut or a forged line shows in what follows it.
std::string marked(const std::string& value)
{
    return "Head" + value + "Tail";
}

// Prints each hostile value as `print` does and compares with the printing of a plain value: the
// same lines, every marker after a value still there, and nothing that a terminal would obey or
// that does not show as itself.
void expectPrintedSafely(const std::function<std::string(const std::string& value)>& print,
                         const std::function<bool(const std::string& value)>& applies = {})
{
    const std::string plain = print(marked(plainValue));
    ASSERT_NE(occurrences(plain, "Tail"), 0u) << plain;
    for (const auto& [name, value] : hostileValues) {
        if (applies && !applies(value))
            continue;
        const std::string printed = print(marked(value));
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), std::count(plain.begin(), plain.end(), '\n'))
            << name << "\n"
            << printed;
        EXPECT_EQ(occurrences(printed, "Tail"), occurrences(plain, "Tail")) << name << "\n" << printed;
        EXPECT_EQ(text::showingHiddenCharacters(printed), printed) << name;
        EXPECT_EQ(printed.find('\x1B'), std::string::npos) << name;
    }
}

bool nameable(const std::string& value)
{
    return value.find('\0') == std::string::npos && value.find('/') == std::string::npos;
}

} // namespace

TEST(TerminalText, PlayAppPrintsAnotherPersonsDocumentEscaped)
{
    expectPrintedSafely([](const std::string& value) {
        TarvikAppDocument document;
        document.name = value;
        document.tagline = value;
        document.screens = {TarvikScreenDoc(value, value, TarvikElement::Column{12, {}}, value)};
        document.initialState = {{value, TarvikValue::text(value)}};
        return TarvikPlayAppLaunch::description(document);
    });
}

TEST(TerminalText, DeadControlsPrintsFileNamesEscaped)
{
    expectPrintedSafely(
        [](const std::string& value) {
            const TempFolder folder;
            folder.write("V" + value + ".swift", "Button(action: {})\n");
            std::FILE* out = std::tmpfile();
            std::FILE* err = std::tmpfile();
            const auto launch = TarvikDeadControlsLaunch::from(
                LaunchArguments({"viruviredaro", "-deadcontrols", folder.path().string()}));
            EXPECT_EQ(launch->run(out, err), 1);
            return tarvik::testing::writtenTextClosing(out) + tarvik::testing::writtenTextClosing(err);
        },
        nameable);
}

// The brain names the folder's files, and an earlier brain's components, in what it prints.
TEST(TerminalText, BrainPrintsFileNamesAndEarlierComponentsEscaped)
{
    const auto run = [](const TempFolder& project, std::vector<std::string> more) {
        std::vector<std::string> arguments{"viruviredaro", "-brain", project.path().string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = TarvikBrainLaunch::from(LaunchArguments(arguments))->run(out, err);
        const std::string printed = tarvik::testing::writtenTextClosing(out) + tarvik::testing::writtenTextClosing(err);
        EXPECT_EQ(status, 0) << printed;
        return printed;
    };
    expectPrintedSafely(
        [&](const std::string& value) {
            const TempFolder project;
            project.write("src/kept.ts", "export const kept = 1;\n");
            project.write("src/gone.ts", "import { kept } from './kept';\n");
            const std::string earlier = run(project, {"-json"});
            // The earlier brain's component for gone.ts now bears the value as its id.
            const std::string quoted = json::dump(json::Value(value));
            std::string renamed = earlier.substr(0, earlier.find('\n'));
            for (auto at = renamed.find("\"src/gone.ts\""); at != std::string::npos;
                 at = renamed.find("\"src/gone.ts\"", at + quoted.size()))
                renamed.replace(at, std::string_view("\"src/gone.ts\"").size(), quoted);
            project.write("earlier.json", renamed);
            std::filesystem::remove(project / "src/gone.ts");
            project.write("src/" + value + ".ts", "import { kept } from './kept';\n");
            return run(project, {"-since", (project / "earlier.json").string()});
        },
        nameable);
}

} // namespace tarvik::testing::terminal_text_launch_tests
