#include "TarvikEngine/FileError.hpp"
#include "TarvikEngine/Files.hpp"
#include "TarvikEngine/Workspace.hpp"
#include "TarvikPlatform/Text.hpp"

#include "Support/ErrorOf.hpp"
#include "Support/ScopedUmask.hpp"
#include "Support/TarvikHome.hpp"
#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using tarvik::testing::TempFolder;

namespace {

template <typename Operation>
auto fileErrorOf(Operation&& operation)
{
    return tarvik::testing::errorOf<TarvikFileError>(std::forward<Operation>(operation));
}

class FilesTest : public ::testing::Test {
protected:
    // The Trash lives under the application's home, kept away from the person's own.
    tarvik::testing::TarvikHome home;
    TempFolder temp;
    TarvikWorkspace workspace{temp.path()};
};

TEST_F(FilesTest, ReadTakesNumberedLinesWithinTheRange)
{
    temp.write("greek.txt", "alpha\nbeta\ngamma\n");
    temp.write("crlf.txt", "one\r\ntwo\u2028three");
    constexpr auto huge = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* path;
        std::int64_t from, limit;
        TarvikFileReading expected;
    };
    const Case cases[] = {
        {"greek.txt", 2, 2, {"greek.txt", "2\tbeta\n3\tgamma", 2, 3, 4}},
        {"greek.txt", 0, 1, {"greek.txt", "1\talpha", 1, 1, 4}},
        {"greek.txt", -7, 1, {"greek.txt", "1\talpha", 1, 1, 4}},
        {"greek.txt", 3, 0, {"greek.txt", "", 3, 2, 4}},
        {"greek.txt", 3, -5, {"greek.txt", "", 3, 2, 4}},
        {"./greek.txt", 4, huge, {"greek.txt", "4\t", 4, 4, 4}},
        {"crlf.txt", 1, 10, {"crlf.txt", "1\tone\n2\t\n3\ttwo\n4\tthree", 1, 4, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " from " + std::to_string(c.from));
        EXPECT_EQ(TarvikFiles::read(c.path, workspace, c.from, c.limit), c.expected);
    }
    EXPECT_TRUE(TarvikFiles::read("greek.txt", workspace, 2, 2).isPartial());
    EXPECT_FALSE(TarvikFiles::read("greek.txt", workspace, 1, 4).isPartial());
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::read("greek.txt", workspace, huge, 1); }),
              TarvikFileError::noMatch("line " + std::to_string(huge) + " is past the end of greek.txt"));
}

TEST_F(FilesTest, ReadRefusesWhatIsNotAReadableTextFile)
{
    temp.write("notes.txt", "one\n");
    temp.write("latin1.txt", "caf\xe9\n");
    temp.write("big.txt", std::string(599999, 'x') + "\n");
    fs::create_directory(temp / "folder");
    ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0600), 0);

    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::read("notes.txt", workspace, 9, 1); }),
              TarvikFileError::noMatch("line 9 is past the end of notes.txt"));
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::read("folder", workspace, 1, 1); }), TarvikFileError::notAFile("folder"));
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::read("missing.txt", workspace, 1, 1); }),
              TarvikFileError::notFound("missing.txt"));
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::read("../missing.txt", workspace, 1, 1); }),
              TarvikFileError::outsideProject("../missing.txt"));
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::read("latin1.txt", workspace, 1, 1); }),
              TarvikFileError::notText("latin1.txt"));
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::read("big.txt", workspace, 1, 1); }),
              TarvikFileError::tooLarge("big.txt", 600000));
    EXPECT_EQ(TarvikFiles::read("big.txt", workspace, 2, 5).totalLines, 2);
    // A pipe would hold the read up for ever.
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::read("pipe", workspace, 1, 1); }), TarvikFileError::notAFile("pipe"));
}

// A file that cannot be opened for a reason of the system's is reported with that reason, not as a
// file that holds no text.
TEST_F(FilesTest, ReadAndReplaceReportWhyASystemFailureHappened)
{
    temp.write("notes.txt", "one\n");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Every descriptor number up to the lowered limit is taken, so the next open fails with EMFILE.
    std::vector<int> taken;
    struct rlimit lowered = saved;
    lowered.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        taken.push_back(fd);
    // What was thrown is looked at only once descriptors are free again: the sanitizers need one to
    // check an object's type.
    std::exception_ptr readFailure, replaceFailure;
    try {
        TarvikFiles::read("notes.txt", workspace, 1, 1);
    } catch (...) {
        readFailure = std::current_exception();
    }
    try {
        TarvikFiles::replace("notes.txt", "one", "two", workspace, false);
    } catch (...) {
        replaceFailure = std::current_exception();
    }
    for (int fd : taken)
        ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    const auto systemError = [](const std::exception_ptr& failure) -> std::optional<int> {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const std::system_error& error) {
            return error.code().value();
        } catch (...) {}
        return std::nullopt;
    };
    const std::optional<int> readError = systemError(readFailure), replaceError = systemError(replaceFailure);
    EXPECT_EQ(readError, EMFILE);
    EXPECT_EQ(replaceError, EMFILE);
    EXPECT_EQ(temp.read("notes.txt"), "one\n");
}

TEST_F(FilesTest, ListShowsFilesOnlySkippingHiddenAndExcludedEntries)
{
    for (const char* path : {"b.txt", "A.txt", "src/main.c", "src/build", ".env", ".git/config", "node_modules/x/y.js",
                             "src/.cache/z", "Build/keep.txt", "dist/bundle.js"})
        temp.write(path, "x\n");
    fs::create_directory(temp / "empty");

    const std::vector<std::string> all{"A.txt", "Build/keep.txt", "b.txt", "src/main.c"};
    EXPECT_EQ(TarvikFiles::list("", workspace, 100), all);
    EXPECT_EQ(TarvikFiles::list("src", workspace, 100), std::vector<std::string>{"src/main.c"});

    auto limited = TarvikFiles::list("", workspace, 3);
    EXPECT_EQ(limited.size(), 3u);
    EXPECT_TRUE(std::is_sorted(limited.begin(), limited.end()));
    for (std::int64_t limit : {0, -1})
        EXPECT_TRUE(TarvikFiles::list("", workspace, limit).empty());
    EXPECT_TRUE(TarvikFiles::list("missing", workspace, 100).empty());
    EXPECT_TRUE(TarvikFiles::list("b.txt", workspace, 100).empty());
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::list("node_modules", workspace, 100); }),
              TarvikFileError::outsideProject("node_modules"));
}

TEST_F(FilesTest, ListTakesLinksOnlyWhenTheyLeadToAFileInside)
{
    temp.write("src/main.c", "x\n");
    TempFolder outside;
    outside.write("secret.txt", "s\n");
    fs::create_symlink("src/main.c", temp / "to-file.c");
    fs::create_symlink("src", temp / "to-folder");
    fs::create_symlink("gone.c", temp / "broken.c");
    fs::create_symlink(outside / "secret.txt", temp / "to-outside.txt");
    EXPECT_EQ(TarvikFiles::list("", workspace, 100), (std::vector<std::string>{"src/main.c", "to-file.c"}));
}

TEST_F(FilesTest, SearchFindsLinesLiterallyOrByExpression)
{
    temp.write("a.txt", "first Line\r\nprice is $5 (a+b)\nline three\n");
    temp.write("src/b.swift", "let line = 1\u2028line again\n");
    temp.write("latin1.txt", "line caf\xe9\n");
    // The 400th character is an "e" with a combining accent, which the cut keeps whole.
    temp.write("long.txt", std::string(399, 'e') + "e\xcc\x81" + "line\n");
    const std::string longHit = std::string(399, 'e') + "e\xcc\x81";
    // A link is searched under its own path when it stays inside the root, and skipped otherwise.
    TempFolder outside;
    fs::create_symlink(outside.write("secret.txt", "line of a secret\n"), temp / "escape.txt");
    fs::create_symlink("b.swift", temp / "src/alias.swift");

    using Hits = std::vector<TarvikSearchHit>;
    EXPECT_EQ(TarvikFiles::search("line", workspace, "", false, 10), (Hits{{"a.txt", 4, "line three"},
                                                                           {"long.txt", 1, longHit},
                                                                           {"src/alias.swift", 1, "let line = 1"},
                                                                           {"src/alias.swift", 2, "line again"},
                                                                           {"src/b.swift", 1, "let line = 1"},
                                                                           {"src/b.swift", 2, "line again"}}));
    EXPECT_EQ(TarvikFiles::search("$5 (a+b)", workspace, "", false, 10), (Hits{{"a.txt", 3, "price is $5 (a+b)"}}));
    EXPECT_EQ(TarvikFiles::search("^line", workspace, "src", true, 10),
              (Hits{{"src/alias.swift", 2, "line again"}, {"src/b.swift", 2, "line again"}}));
    EXPECT_EQ(TarvikFiles::search("[Ll]ine$", workspace, "", true, 2),
              (Hits{{"a.txt", 1, "first Line"}, {"long.txt", 1, longHit}}));
    // A hit holds its own share of the text, whatever becomes of the other hits.
    const TarvikSearchHit kept = TarvikFiles::search("line", workspace, "", false, 10).at(2);
    EXPECT_EQ(kept, (TarvikSearchHit{"src/alias.swift", 1, "let line = 1"}));
    EXPECT_EQ(TarvikFiles::search("line", workspace, "", false, 1).size(), 1u);
    EXPECT_TRUE(TarvikFiles::search("line", workspace, "", false, 0).empty());
    EXPECT_TRUE(TarvikFiles::search("line\nthree", workspace, "", false, 10).empty());
    EXPECT_TRUE(TarvikFiles::search("LINE", workspace, "", true, 10).empty());
    EXPECT_TRUE(TarvikFiles::search("line", workspace, "missing", false, 10).empty());
}

// The literal search finds the query and works out line numbers a chunk of bytes at a time; a
// plain line-by-line reading of texts that mix every kind of line break at every offset must
// agree with it, for queries of every length.
TEST_F(FilesTest, SearchFindsWhatALineByLineReadingFinds)
{
    const std::string_view pieces[] = {"x",      "needle", "\n",     "\r\n",   "\r",     "\v",     "\f",
                                       "\u0085", "\u2028", "\u2029", "\u00e9", "\u2014", "\u00a0", "abcdefghijklmnopq"};
    const std::string_view queries[] = {"needle", "dl", "x", "\u2014x", "ex", "qx"};
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (auto count = random() % 80; count > 0; --count)
            text += pieces[random() % std::size(pieces)];
        temp.write("case.txt", text);
        for (std::string_view query : queries) {
            std::vector<TarvikSearchHit> expected;
            std::int64_t number = 0;
            for (std::string_view line : tarvik::text::lines(text)) {
                ++number;
                if (line.find(query) != std::string_view::npos)
                    expected.push_back({"case.txt", number, tarvik::text::prefix(line, 400)});
            }
            EXPECT_EQ(TarvikFiles::search(query, workspace, "", false, 1000), expected) << query << " in " << text;
        }
    }
}

// Files are opened folder by folder as the sorted list goes down into folders and back up.
TEST_F(FilesTest, SearchReachesEveryFolderAndNoLinkOut)
{
    TempFolder outside;
    outside.write("secret.txt", "hit outside\n");
    outside.write("folder/secret.txt", "hit outside\n");
    for (const char* path : {"top.txt", "src/a.txt", "src/b/c/d/e/deep.txt", "src/b/c/plain.txt", "src/c.txt"})
        temp.write(path, std::string("hit ") + path + "\n");
    fs::create_symlink("../../a.txt", temp / "src/b/c/up.txt");
    fs::create_symlink(outside / "secret.txt", temp / "src/b/c/d/out.txt");
    fs::create_symlink("../../../../../" + outside.path().filename().string() + "/secret.txt",
                       temp / "src/b/c/d/relative-out.txt");
    fs::create_symlink(outside / "folder", temp / "src/b/linked");

    std::vector<TarvikSearchHit> expected;
    for (const char* path : {"src/a.txt", "src/b/c/d/e/deep.txt", "src/b/c/plain.txt", "src/c.txt", "top.txt"})
        expected.push_back({path, 1, std::string("hit ") + path});
    expected.insert(expected.begin() + 3, {"src/b/c/up.txt", 1, "hit src/a.txt"});
    EXPECT_EQ(TarvikFiles::search("hit", workspace, "", false, 100), expected);
    EXPECT_EQ(TarvikFiles::search("hit", workspace, "src/b", false, 100),
              std::vector<TarvikSearchHit>(expected.begin() + 1, expected.begin() + 4));
}

// Enough files that several threads share them: the hits still come in the files' order, cut at
// the limit exactly where one reading in turn would cut them, and a failure in any file ends it.
TEST_F(FilesTest, SearchOverManyFilesKeepsTheirOrderAndLimit)
{
    std::vector<TarvikSearchHit> all;
    for (int file = 0; file < 300; ++file) {
        char name[32];
        std::snprintf(name, sizeof name, "many/f%03d.txt", file);
        std::string text;
        for (int line = 1; line <= 6; ++line) {
            const bool hit = line <= file % 4;
            text += hit ? "a hit " + std::to_string(file) + "\n" : "nothing here\n";
            if (hit)
                all.push_back({name, line, "a hit " + std::to_string(file)});
        }
        temp.write(name, text);
    }
    for (const bool regex : {false, true}) {
        for (const std::size_t limit : {std::size_t{1}, std::size_t{7}, std::size_t{200}, all.size(), all.size() + 5}) {
            SCOPED_TRACE(std::to_string(limit) + (regex ? " by expression" : " literally"));
            const auto hits = TarvikFiles::search(regex ? "h[i]t" : "hit", workspace, "", regex,
                                                  static_cast<std::int64_t>(limit));
            EXPECT_EQ(hits, std::vector<TarvikSearchHit>(all.begin(), all.begin() + std::min(limit, all.size())));
        }
    }
    temp.write("many/f250.txt", std::string(40, 'a') + "!\n");
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::search("^(a+)+$", workspace, "", true, 1000); }),
              TarvikFileError::noMatch("pattern too slow"));
}

TEST_F(FilesTest, SearchErrorsEndTheWholeSearch)
{
    temp.write("a.txt", std::string(40, 'a') + "!\n");
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::search("[unclosed", workspace, "", true, 10); }),
              TarvikFileError::noMatch("invalid pattern"));
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::search("x", workspace, ".git", false, 10); }),
              TarvikFileError::outsideProject(".git"));
    // Backtracks exponentially on the line above; the match time limit ends it.
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::search("^(a+)+$", workspace, "", true, 10); }),
              TarvikFileError::noMatch("pattern too slow"));
}

TEST_F(FilesTest, ReplaceChangesExactlyWhatWasAskedFor)
{
    const std::string original = "one two one three one\n";
    auto file = temp.write("f.txt", original);
    temp.write("latin1.txt", "caf\xe9\n");

    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::replace("f.txt", "one", "1", workspace, false); }),
              TarvikFileError::ambiguous("f.txt", 3));
    EXPECT_EQ(temp.read(file), original);
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::replace("f.txt", "four", "4", workspace, true); }),
              TarvikFileError::noMatch("four"));
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::replace("f.txt", "", "4", workspace, true); }),
              TarvikFileError::noMatch(""));
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::replace("gone.txt", "x", "y", workspace, true); }),
              TarvikFileError::notText("gone.txt"));
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::replace("latin1.txt", "caf", "x", workspace, true); }),
              TarvikFileError::notText("latin1.txt"));

    EXPECT_EQ(TarvikFiles::replace("f.txt", "two", "2", workspace, false), 1);
    EXPECT_EQ(TarvikFiles::replace("f.txt", "one", "one one", workspace, true), 3);
    EXPECT_EQ(temp.read(file), "one one 2 one one three one one\n");
}

TEST_F(FilesTest, ReplaceKeepsTheFilesExactMode)
{
    // The umask would take the group's and others' write bits from a new file.
    tarvik::testing::ScopedUmask umask(022);
    for (const fs::perms mode : {fs::perms(0700), fs::perms(0664), fs::perms(0660), fs::perms(0606)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto script = temp.write("run.sh", "echo old\n");
        fs::permissions(script, mode);
        TarvikFiles::replace("run.sh", "old", "new", workspace, false);
        EXPECT_EQ(temp.read(script), "echo new\n");
        EXPECT_EQ(fs::status(script).permissions() & fs::perms::mask, mode);
    }
}

TEST_F(FilesTest, CreateMakesNewFilesOnly)
{
    tarvik::testing::ScopedUmask umask(022);
    temp.write("taken.txt", "x");
    fs::create_directory(temp / "folder");
    TarvikFiles::create("a/b/c.txt", "hello", workspace);
    EXPECT_EQ(temp.read("a/b/c.txt"), "hello");
    // A project file is made as any tool makes one, not private to the person.
    EXPECT_EQ(fs::status(temp / "a/b/c.txt").permissions() & fs::perms::mask, fs::perms(0644));
    for (const char* path : {"taken.txt", "folder", "a/b/c.txt"})
        EXPECT_EQ(fileErrorOf([&] { TarvikFiles::create(path, "y", workspace); }), TarvikFileError::exists(path));
    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::create("/tmp/x.txt", "y", workspace); }),
              TarvikFileError::outsideProject("/tmp/x.txt"));
    EXPECT_EQ(temp.read("taken.txt"), "x");
}

TEST_F(FilesTest, RemoveMovesToTheTrashAndNeverTakesTheRoot)
{
    temp.write("src/a.txt", "a");
    temp.write("keep.txt", "k");
    TarvikFiles::remove("src", workspace);
    EXPECT_FALSE(fs::exists(temp / "src"));
    bool inTrash = false;
    for (const auto& entry : fs::recursive_directory_iterator(home.path()))
        inTrash = inTrash || (entry.path().filename() == "a.txt" && temp.read(entry.path()) == "a");
    EXPECT_TRUE(inTrash);

    EXPECT_EQ(fileErrorOf([&] { TarvikFiles::remove("src", workspace); }), TarvikFileError::notFound("src"));
    for (const std::string& path : std::vector<std::string>{"", ".", "./", "keep.txt/..", temp.path().string()})
        EXPECT_EQ(fileErrorOf([&] { TarvikFiles::remove(path, workspace); }), TarvikFileError::outsideProject(path));
    EXPECT_TRUE(fs::exists(temp / "keep.txt"));
}

// Another process keeps swapping a folder inside the root with a link to a folder outside, while
// the operations run on paths through it: none may ever act on the outside folder.
TEST_F(FilesTest, SwappingAFolderForALinkNeverLeadsOutside)
{
    TempFolder outside;
    outside.write("dir/notes.txt", "outside secret\n");
    temp.write("dir/notes.txt", "inside\n");
    fs::create_symlink(outside / "dir", temp / "swap");
    std::atomic<bool> running{true};
    std::thread swapper([&] {
        while (running)
            ::renameat2(AT_FDCWD, (temp / "dir").c_str(), AT_FDCWD, (temp / "swap").c_str(), RENAME_EXCHANGE);
    });

    bool leaked = false;
    for (int round = 0; round < 1000 && !leaked; ++round) {
        // A few names over and over: once one exists inside, its create is refused, which is fine.
        const std::string created = "dir/new-" + std::to_string(round % 8) + ".txt";
        try {
            leaked = TarvikFiles::read("dir/notes.txt", workspace, 1, 10).text.find("outside") != std::string::npos;
        } catch (const TarvikFileError&) {}
        try {
            TarvikFiles::replace("dir/notes.txt", "secret", "changed", workspace, true);
        } catch (const std::exception&) {}
        try {
            TarvikFiles::create(created, "planted", workspace);
        } catch (const std::exception&) {}
        try {
            for (const auto& hit : TarvikFiles::search("outside", workspace, "dir", false, 10))
                leaked = leaked || hit.text.view().find("outside secret") != std::string_view::npos;
        } catch (const TarvikFileError&) {}
    }
    running = false;
    swapper.join();
    EXPECT_FALSE(leaked);
    EXPECT_EQ(outside.read("dir/notes.txt"), "outside secret\n");
    for (const auto& entry : fs::directory_iterator(outside / "dir"))
        EXPECT_EQ(entry.path().filename(), "notes.txt");
}

} // namespace
