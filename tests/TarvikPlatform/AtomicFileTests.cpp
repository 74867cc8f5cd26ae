/*
 * These tests run writeAtomically, readFileIfPresent and keepAside against real files in a
 * temporary folder. Most save a file and then compare the whole folder listing with the expected
 * names, so a leftover temporary fails the test just as wrong contents would. Failures are
 * expected as a FileError carrying the path, the operation and the system's error code. Two tests
 * fork, because temporary names have to differ between processes and tell a running saver from one
 * that has ended.
 */
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/KeepAside.hpp"

#include "Support/ScopedUmask.hpp"
#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tarvik::AtomicWriteOptions;
using tarvik::FileError;
using tarvik::keepAside;
using tarvik::readFileIfPresent;
using tarvik::writeAtomically;
using tarvik::testing::TempFolder;

namespace {

// Hidden names are listed too, since directory iteration skips only the dot and dot-dot entries;
// that is how a leftover such as .busy.tmp shows up. A set makes the comparison independent of the
// order in which the system lists the folder.
std::set<std::string> names(const fs::path& folder)
{
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found.insert(entry.path().filename().string());
    return found;
}

// The owner's bits are masked away, so a result of none means that nobody but the owner has any
// access.
fs::perms groupAndOthers(const fs::path& file)
{
    return fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all);
}

TEST(AtomicFile, WritesAndReplacesLeavingNoTemporary)
{
    TempFolder folder;
    // The explicit length keeps the zero byte and what follows it; built from the literal alone,
    // the string would end after "a".
    const std::string binary("a\0b\xFF", 4);
    writeAtomically(folder / "doc.json", "old");
    writeAtomically(folder / "doc.json", binary);
    EXPECT_EQ(readFileIfPresent(folder / "doc.json"), binary);
    // An empty save must leave a file that is present and empty, which reads back as an empty
    // string and not as nullopt.
    writeAtomically(folder / "doc.json", "");
    EXPECT_EQ(readFileIfPresent(folder / "doc.json"), "");

    writeAtomically(folder / "library.json", "{}", {.temporaryName = ".library-1234.tmp"});
    EXPECT_EQ(names(folder.path()), (std::set<std::string>{"doc.json", "library.json"}));
}

TEST(AtomicFile, FailureKeepsTheOldFileAndRemovesTheTemporary)
{
    TempFolder folder;
    // The rename fails only after the temporary has been written: the target is a busy folder.
    folder.write("busy/inside.txt", "kept");
    try {
        writeAtomically(folder / "busy", "new", {.temporaryName = ".busy.tmp"});
        FAIL() << "wrote over a folder";
    } catch (const FileError& error) {
        // The error names the target the caller asked for, not the temporary that was being
        // renamed.
        EXPECT_EQ(error.path, folder / "busy");
        EXPECT_EQ(error.operation, "write");
        EXPECT_TRUE(error.code);
        EXPECT_NE(std::string(error.what()).find((folder / "busy").string()), std::string::npos);
    }
    EXPECT_EQ(folder.read("busy/inside.txt"), "kept");
    EXPECT_EQ(names(folder.path()), (std::set<std::string>{"busy"}));

    // A temporary name that is already taken is somebody else's file: neither it nor the target is touched.
    folder.write("doc.json", "old");
    folder.write(".doc.tmp", "not ours");
    EXPECT_THROW(writeAtomically(folder / "doc.json", "new", {.temporaryName = ".doc.tmp"}), FileError);
    EXPECT_EQ(folder.read("doc.json"), "old");
    EXPECT_EQ(folder.read(".doc.tmp"), "not ours");

    // A temporary name that climbs out of the target's folder is refused, because the temporary
    // belongs next to its target.
    EXPECT_THROW(writeAtomically(folder / "doc.json", "new", {.temporaryName = "../escape.tmp"}), FileError);
    // A missing parent folder is an error; the write does not create it.
    EXPECT_THROW(writeAtomically(folder / "missing" / "doc.json", "new"), FileError);
    EXPECT_FALSE(fs::exists(folder / "escape.tmp"));
}

TEST(AtomicFile, PrivatePermissionsHoldFromTheStart)
{
    TempFolder folder;
    folder.write("secrets.json", "old");
    // The old file starts out readable by everybody, so 0600 afterwards can only come from the
    // option and not from the file being replaced.
    fs::permissions(folder / "secrets.json", fs::perms(0644));
    writeAtomically(folder / "secrets.json", "new", {.permissions = fs::perms(0600)});
    EXPECT_EQ(fs::status(folder / "secrets.json").permissions() & fs::perms::mask, fs::perms(0600));
    // Unless asked otherwise a file is the person's alone, whatever the umask and the old file.
    tarvik::testing::ScopedUmask umask(0);
    // Opened up again because the previous save left 0600; without this the default could pass
    // simply by copying the old mode.
    fs::permissions(folder / "secrets.json", fs::perms(0644));
    writeAtomically(folder / "secrets.json", "newer");
    // This file does not exist yet, so the default is checked for a new file as well as for a
    // replaced one, with a umask that removes nothing.
    writeAtomically(folder / "settings.json", "{}");
    for (const char* name : {"secrets.json", "settings.json"})
        EXPECT_EQ(fs::status(folder / name).permissions() & fs::perms::mask, fs::perms(0600)) << name;
}

TEST(AtomicFile, ExactPermissionsIgnoreTheUmaskAndNoReplaceKeepsTheOldFile)
{
    tarvik::testing::ScopedUmask umask(022);
    TempFolder folder;
    // With the umask set aside, the group's write bit survives and the mode stays 0664.
    writeAtomically(folder / "shared.txt", "x", {.permissions = fs::perms(0664), .applyUmask = false});
    EXPECT_EQ(fs::status(folder / "shared.txt").permissions() & fs::perms::mask, fs::perms(0664));
    // Here the umask applies: 0664 without the bits of 022 gives 0644.
    writeAtomically(folder / "plain.txt", "x", {.permissions = fs::perms(0664)});
    EXPECT_EQ(fs::status(folder / "plain.txt").permissions() & fs::perms::mask, fs::perms(0644));

    // The target exists, so the save must fail; the checks below show the old contents kept and no
    // temporary left behind.
    EXPECT_THROW(writeAtomically(folder / "plain.txt", "new", {.replaceExisting = false}), FileError);
    EXPECT_EQ(folder.read("plain.txt"), "x");
    EXPECT_EQ(names(folder.path()), (std::set<std::string>{"plain.txt", "shared.txt"}));
}

// A child forked without exec starts with its parent's random state; saving the same file at
// the same time as the parent must still never meet one of the parent's temporaries.
TEST(AtomicFile, ForkedChildrenDrawTemporaryNamesOfTheirOwn)
{
    TempFolder folder;
    // Enough saves on each side for the two processes to overlap many times.
    constexpr int saves = 300;
    auto saveMany = [&] {
        for (int index = 0; index < saves; ++index)
            writeAtomically(folder / "doc.json", std::to_string(index));
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has to leave through _exit on both paths. Returning would run the rest of the
    // tests a second time and destroy its copy of the folder object while the parent is still
    // saving there.
    if (child == 0) {
        try {
            saveMany();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    // The parent saves at the same time as the child. A temporary name drawn by both would make
    // one of the saves fail, either here or through the child's exit status.
    EXPECT_NO_THROW(saveMany());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Which process saved last is open, so only the listing is checked and not the contents.
    EXPECT_EQ(names(folder.path()), (std::set<std::string>{"doc.json"}));
}

TEST(AtomicFile, ASaveRemovesTheTemporariesInterruptedSavesLeft)
{
    // The id of a process that has ended, as a save interrupted by a crash leaves it.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    // Waiting for the child matters: until it is reaped, its id still belongs to a zombie and
    // would look like a live process.
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    // A temporary's name holds the document's name, the id of the saving process and sixteen
    // hexadecimal digits. The three names differ only in document or process id, so those parts
    // alone decide what is removed.
    const std::string stale = ".doc.json." + std::to_string(ended) + "-0123456789abcdef.tmp";
    // This test's own id stands for a save still in progress, whose temporary must stay.
    const std::string running = ".doc.json." + std::to_string(::getpid()) + "-0123456789abcdef.tmp";
    const std::string otherDocument = ".other.json." + std::to_string(ended) + "-0123456789abcdef.tmp";

    TempFolder folder;
    for (const std::string& name : {stale, running, otherDocument})
        folder.write(name, "partial");
    writeAtomically(folder / "doc.json", "saved");
    // Only the temporary of the same document and an ended process is gone; another document's
    // leftover is not this save's to remove.
    EXPECT_EQ(names(folder.path()), (std::set<std::string>{"doc.json", running, otherDocument}));
}

TEST(AtomicFile, ReadsPresentFilesOnly)
{
    TempFolder folder;
    EXPECT_EQ(readFileIfPresent(folder / "missing.json"), std::nullopt);
    try {
        // A folder exists but cannot be read as a file, so it must raise an error and not pass for
        // a missing file.
        readFileIfPresent(folder.path());
        FAIL() << "read a folder";
    } catch (const FileError& error) {
        EXPECT_EQ(error.code, std::make_error_code(std::errc::is_a_directory));
        EXPECT_EQ(error.operation, "read");
    }
}

TEST(KeepAside, CopiesTheUnreadableFileNextToItWithoutTouchingIt)
{
    TempFolder folder;
    // A fixed moment makes the names of the copies predictable.
    const auto moment = std::chrono::system_clock::time_point(
        std::chrono::seconds(1797236100)); // 2026-12-14 08:15:00 UTC
    EXPECT_EQ(keepAside(folder / "missing.json", moment), std::nullopt);

    folder.write("library.json", "{broken");
    // Written by an older version for everybody to read; the copy is the person's alone.
    fs::permissions(folder / "library.json", fs::perms(0644));
    auto first = keepAside(folder / "library.json", moment);
    // The same moment gives the same name, so the second copy takes the suffix -2 instead of
    // overwriting the first.
    auto second = keepAside(folder / "library.json", moment);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, folder / "library.json.unreadable-20261214T081500Z");
    EXPECT_EQ(*second, folder / "library.json.unreadable-20261214T081500Z-2");
    EXPECT_EQ(folder.read(*first), "{broken");
    EXPECT_EQ(folder.read("library.json"), "{broken");
    EXPECT_EQ(groupAndOthers(*first), fs::perms::none);
}

} // namespace
