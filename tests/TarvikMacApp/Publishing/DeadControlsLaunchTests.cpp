#include "TarvikMacApp/Publishing/DeadControlsLaunch.hpp"

#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace deadControlsLaunchTests {

namespace {

struct Outcome {
    int status;
    std::string out;
};

Outcome scan(const std::filesystem::path& input)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const auto launch = TarvikDeadControlsLaunch::from(
        tarvik::LaunchArguments({"viruviredaro", "-deadcontrols", input.string()}));
    const int status = launch->run(out, err);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out))
        text += static_cast<char>(c);
    std::fclose(out);
    std::fclose(err);
    return {status, text};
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
    EXPECT_EQ(found.status, 1);
    const std::string home = (project / "Views" / "Home.swift").string();
    EXPECT_EQ(found.out.rfind(home + ":2: emptyTapGesture: .onTapGesture {\\n  }: ", 0), 0u) << found.out;
    EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 1);

    EXPECT_EQ(scan(project / "Clean.swift").status, 0);
    EXPECT_EQ(scan(folder.path() / "Missing").status, 2);
    EXPECT_EQ(scan(project / "Linked.swift").status, 2);
    EXPECT_FALSE(TarvikDeadControlsLaunch::from(tarvik::LaunchArguments({"viruviredaro", "-pet"})));

    // A folder cannot make the scan read without end: a file past 10 MiB is named and left, and
    // no more than 5,000 files are read.
    const auto many = folder.path() / "Many";
    std::filesystem::create_directories(many);
    std::ofstream(many / "Huge.swift") << "Button(action: {})\n";
    std::filesystem::resize_file(many / "Huge.swift", TarvikDeadControlsLaunch::largestFile + 1);
    EXPECT_EQ(scan(many).status, 0);
    for (std::size_t index = 0; index < TarvikDeadControlsLaunch::mostFiles; ++index)
        std::ofstream(many / ("V" + std::to_string(index) + ".swift")) << "Button(action: {})\n";
    // The first 5,000 in name order: the large file and 4,999 of the others.
    const auto capped = scan(many);
    EXPECT_EQ(capped.status, 1);
    EXPECT_EQ(std::count(capped.out.begin(), capped.out.end(), '\n'),
              static_cast<std::ptrdiff_t>(TarvikDeadControlsLaunch::mostFiles) - 1);
}

} // namespace deadControlsLaunchTests
