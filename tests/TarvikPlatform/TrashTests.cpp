/*
 * Moves files, folders and links into the trash of a temporary home and checks both halves of the
 * result: the item under "files" and its record under "info". The tests read the record back
 * through readInfo and compare the original path it names. They also cover name collisions,
 * failures that must leave no record behind, and a move between file systems.
 */
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Trash.hpp"

#include "Support/TarvikHome.hpp"
#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;
using tarvik::FileError;
using tarvik::moveToTrash;
using tarvik::testing::TarvikHome;
using tarvik::testing::TempFolder;

namespace {

struct TrashInfo {
    // Still percent-encoded, just as it stands in the info file.
    std::string path;
    std::string deletionDate;
};

// Matches the entire file, so an extra or missing line counts as a wrong layout. In that case the
// text is returned as the path, and the caller's comparison then fails and prints it.
TrashInfo readInfo(const TempFolder& folder, const std::string& name)
{
    std::string text = folder.read(tarvik::folders::trash() / "info" / (name + ".trashinfo"));
    tarvik::text::Regex layout("^\\[Trash Info\\]\nPath=(.*)\nDeletionDate=(.*)\n$");
    auto match = layout.firstMatch(text);
    if (!match)
        return {"unexpected layout: " + text, ""};
    return {std::string(*match->group(text, 1)), std::string(*match->group(text, 2))};
}

TEST(Trash, MovesFilesAndFoldersAndRecordsWhereTheyCameFrom)
{
    TarvikHome home;
    home.write("project/notes.txt", "remember");
    home.write("project/src/main.cpp", "int main() {}");

    fs::path file = moveToTrash(home / "project/notes.txt");
    EXPECT_EQ(file, tarvik::folders::trash() / "files" / "notes.txt");
    EXPECT_EQ(home.read(file), "remember");
    EXPECT_FALSE(fs::exists(home / "project/notes.txt"));
    TrashInfo info = readInfo(home, "notes.txt");
    EXPECT_EQ(info.path, (home / "project/notes.txt").string());
    EXPECT_TRUE(tarvik::text::Regex("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").containsMatch(info.deletionDate))
        << info.deletionDate;

    // The trailing slash makes the path's own filename empty, so it has to be dropped before the
    // item can be named "src" and recorded.
    fs::path folder = moveToTrash(home / "project/src/");
    EXPECT_EQ(folder.filename(), "src");
    EXPECT_EQ(home.read(folder / "main.cpp"), "int main() {}");
    EXPECT_FALSE(fs::exists(home / "project/src"));
    EXPECT_EQ(readInfo(home, "src").path, (home / "project/src").string());
}

TEST(Trash, GivesCollidingNamesNewOnes)
{
    TarvikHome home;
    std::vector<std::string> trashed;
    for (const char* from : {"a", "b", "c"}) {
        home.write(std::string(from) + "/report.txt", from);
        trashed.push_back(moveToTrash(home / from / "report.txt").filename().string());
    }
    for (const char* from : {"a", "b"}) {
        home.write(std::string(from) + "/photos/one.png", from);
        home.write(std::string(from) + "/.env", from);
        trashed.push_back(moveToTrash(home / from / "photos").filename().string());
        trashed.push_back(moveToTrash(home / from / ".env").filename().string());
    }
    // The number starts at 2 and goes before the extension. ".env" counts as a name without an
    // extension, so its number goes at the end.
    EXPECT_EQ(trashed, (std::vector<std::string>{"report.txt", "report 2.txt", "report 3.txt", "photos", ".env",
                                                 "photos 2", ".env 2"}));
    EXPECT_EQ(home.read(tarvik::folders::trash() / "files/report 3.txt"), "c");
    EXPECT_EQ(readInfo(home, "report 2.txt").path, (home / "b/report.txt").string());
}

TEST(Trash, EncodesThePathAndMovesLinksNotTheirTargets)
{
    TarvikHome home;
    home.write("my docs/caf\xC3\xA9 100%.txt", "x");
    moveToTrash(home / "my docs/caf\xC3\xA9 100%.txt");
    // The record encodes each byte: a space becomes %20, the two bytes of "é" become %C3%A9 and
    // the percent sign itself %25, while slashes stay. The trashed file keeps its plain name.
    EXPECT_EQ(readInfo(home, "caf\xC3\xA9 100%.txt").path, home.path().string() + "/my%20docs/caf%C3%A9%20100%25.txt");

    home.write("target.txt", "stays");
    fs::create_symlink(home / "target.txt", home / "link");
    fs::path link = moveToTrash(home / "link");
    // is_symlink looks at the link itself, so this would fail if the target's contents had been
    // copied in its place.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(home.read("target.txt"), "stays");
}

TEST(Trash, MissingItemFailsAndLeavesNothingBehind)
{
    TarvikHome home;
    try {
        moveToTrash(home / "nothing.txt");
        // FAIL is reached only if nothing was thrown.
        FAIL() << "trashed nothing";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path, home / "nothing.txt");
        EXPECT_EQ(error.code, std::make_error_code(std::errc::no_such_file_or_directory));
    }
    // The item's own folder cannot go into the trash inside it; the info file claimed for it goes again.
    home.write("keep.txt", "x");
    EXPECT_THROW(moveToTrash(home.path()), FileError);
    // Both failed moves share this folder, so a record left by the missing file would show here as
    // well.
    EXPECT_TRUE(fs::is_empty(tarvik::folders::trash() / "info"));
}

TEST(Trash, CopiesAcrossFileSystems)
{
    TarvikHome home;
    struct stat homeInfo {
    }, shmInfo{};
    // A rename cannot cross file systems, so the copying path is reached only when the two device
    // numbers differ.
    if (::stat(home.path().c_str(), &homeInfo) != 0 || ::stat("/dev/shm", &shmInfo) != 0 ||
        homeInfo.st_dev == shmInfo.st_dev)
        GTEST_SKIP() << "needs /dev/shm on another file system than the temporary folder";

    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path elsewhere = fs::path("/dev/shm") / ("tarvik-trash-test-" + std::to_string(::getpid()));
    fs::create_directories(elsewhere / "inner");
    {
        // The temporary stream is closed at the end of this statement, so the data is written out
        // before the move.
        std::ofstream(elsewhere / "inner/data.txt") << "moved";
    }
    // The target is relative and moves along with the link, which must arrive as a link and not as
    // a second copy of the data.
    fs::create_symlink("inner/data.txt", elsewhere / "link");

    fs::path trashed = moveToTrash(elsewhere);
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_EQ(home.read(trashed / "inner/data.txt"), "moved");
    EXPECT_TRUE(fs::is_symlink(trashed / "link"));
    EXPECT_EQ(readInfo(home, elsewhere.filename()).path, elsewhere.string());
}

} // namespace
