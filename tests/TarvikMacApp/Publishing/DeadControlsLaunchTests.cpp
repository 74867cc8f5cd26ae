/*
 * Runs the dead-controls scan in-process on Swift files written to a temporary folder, and checks
 * its exit status, its findings on one stream and its notices on the other. Each scan goes through
 * the same launch arguments as the command line, so recognising the flag is covered too. Status 1
 * means something was found, 0 that nothing was, and 2 that the input could not be scanned. The
 * later parts check the limits on file size and file count.
 */
#include "TarvikMacApp/Publishing/DeadControlsLaunch.hpp"

#include "Support/TempFolder.hpp"
#include "Support/WrittenText.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace deadControlsLaunchTests {

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// The launch is dereferenced unchecked, which holds because the arguments carry the -deadcontrols
// flag and a path after it. The status is taken before the streams are read back, so both texts
// are complete by then.
Outcome scan(const std::filesystem::path& input)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const auto launch = TarvikDeadControlsLaunch::from(
        tarvik::LaunchArguments({"viruviredaro", "-deadcontrols", input.string()}));
    const int status = launch->run(out, err);
    return {status, tarvik::testing::writtenTextClosing(out), tarvik::testing::writtenTextClosing(err)};
}

} // namespace

TEST(DeadControlsLaunch, ScansSwiftFilesWithoutFollowingLinks)
{
    tarvik::testing::TempFolder folder;
    const auto project = folder.path() / "Project";
    std::filesystem::create_directories(project / "Views");
    std::ofstream(project / "Views" / "Home.swift") << "struct Home {\n  Text(\"x\").onTapGesture {\n  }\n}\n";
    std::ofstream(project / "Clean.swift") << "Button(action: { go() })\n";
    std::ofstream(project / "notes.txt") << "Button(action: {})\n";
    std::ofstream(folder.path() / "Outside.swift") << "Button(action: {})\n";
    std::filesystem::create_symlink(folder.path() / "Outside.swift", project / "Linked.swift");

    const auto found = scan(project);
    // Only Home.swift counts: Clean.swift has a call in its action, notes.txt has another
    // extension, and Outside.swift can be reached only through the link.
    EXPECT_EQ(found.status, 1);
    const std::string home = (project / "Views" / "Home.swift").string();
    EXPECT_EQ(found.out,
              home + ":2: .onTapGesture {\\n  }: This tap gesture's closure is empty, so tapping does nothing.\n");
    EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 1);

    EXPECT_EQ(scan(project / "Clean.swift").status, 0);
    EXPECT_EQ(scan(folder.path() / "Missing").status, 2);
    // A link is refused even when it is the input itself and its target exists.
    EXPECT_EQ(scan(project / "Linked.swift").status, 2);
    EXPECT_FALSE(TarvikDeadControlsLaunch::from(tarvik::LaunchArguments({"viruviredaro", "-pet"})));

    // A button whose trailing closure is empty does nothing either, however its label is given;
    // each finding reads as a sentence, in the order of the lines.
    const auto buttons = folder.write("Buttons.swift", "VStack {\n"
                                                       "  Button(\"Go (now)\", role: .none) { go() }\n"
                                                       "  Button(\"Save\") { }\n"
                                                       "  Button(action: {}) { Text(\"Plain\") }\n"
                                                       "  Button { } label: { Image(systemName: \"trash\") }\n"
                                                       "  // Button(\"Later\") { }\n"
                                                       "}\n");
    const auto empty = scan(buttons);
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out,
              buttons.string() +
                  ":3: Button(\"Save\") { }: This button's action is empty, so pressing it does nothing.\n" +
                  buttons.string() + ":4: action: {}: This control's action is empty, so using it does nothing.\n" +
                  buttons.string() + ":5: Button { }: This button's action is empty, so pressing it does nothing.\n");

    // A folder cannot make the scan read without end: a file past 10 MiB is named and left, and
    // the walk stops once 5,000 files are found, however many more the folder holds.
    const auto huge = folder.path() / "Huge";
    std::filesystem::create_directories(huge);
    std::ofstream(huge / "Huge.swift") << "Button(action: {})\n";
    // Growing the file keeps its first line, which would be a finding if it were read. Status 0
    // therefore shows that the file was left alone, at just one byte over the limit.
    std::filesystem::resize_file(huge / "Huge.swift", TarvikDeadControlsLaunch::largestFile + 1);
    const auto skipped = scan(huge);
    EXPECT_EQ(skipped.status, 0);
    EXPECT_NE(skipped.err.find("Huge.swift was not scanned"), std::string::npos) << skipped.err;

    const auto many = folder.path() / "Many";
    // With the cap at 5,000 this makes 5,040 files, 720 in each of seven subfolders. No folder
    // reaches the cap alone, so the count has to carry on from one folder to the next.
    for (std::size_t index = 0; index < TarvikDeadControlsLaunch::mostFiles + 40; ++index) {
        const auto subfolder = many / ("D" + std::to_string(index % 7));
        std::filesystem::create_directories(subfolder);
        std::ofstream(subfolder / ("V" + std::to_string(index) + ".swift")) << "Button(action: {})\n";
    }
    const auto capped = scan(many);
    EXPECT_EQ(capped.status, 1);
    // Each file holds exactly one finding, so the number of printed lines equals the number of
    // files scanned.
    EXPECT_EQ(std::count(capped.out.begin(), capped.out.end(), '\n'),
              static_cast<std::ptrdiff_t>(TarvikDeadControlsLaunch::mostFiles));
    EXPECT_NE(capped.err.find("Only the first 5000 files found were scanned"), std::string::npos) << capped.err;
}

} // namespace deadControlsLaunchTests
