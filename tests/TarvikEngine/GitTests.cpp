#include "TarvikEngine/Git.hpp"

#include "Support/ErrorOf.hpp"
#include "Support/TarvikHome.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/Text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <unistd.h>

namespace fs = std::filesystem;
using tarvik::testing::TempFolder;
using namespace std::chrono_literals;

namespace {

template <typename Operation>
auto gitErrorOf(Operation&& operation)
{
    return tarvik::testing::errorOf<TarvikGitError>(std::forward<Operation>(operation));
}

// A repository with one commit, in a home of its own so that no configuration of the person's
// reaches git.
class GitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        git({"init", "-q", "-b", "main"});
        git({"config", "user.name", "Ada Tester"});
        git({"config", "user.email", "ada@example.com"});
        git({"config", "commit.gpgsign", "false"});
        repo.write("a.txt", "one\n");
        repo.write("b.txt", "two\n");
        git({"add", "a.txt", "b.txt"});
        git({"commit", "-q", "-m", "First commit"});
    }
    std::string git(std::vector<std::string> arguments, const fs::path& in = {})
    {
        auto result = TarvikShell().run(
            TarvikCommand::raw("git", std::move(arguments), "git", TarvikCommandApproval::human({})),
            in.empty() ? repo.path() : in, 60s);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }

    tarvik::testing::TarvikHome home;
    TempFolder repo;
    TarvikGit runner;
};

TEST_F(GitTest, RepositoryGuardComesFirst)
{
    TempFolder plain;
    EXPECT_FALSE(TarvikGit::isRepository(plain.path()));
    EXPECT_EQ(gitErrorOf([&] { runner.stage({}, plain.path()); }),
              TarvikGitError::notARepository(plain.path().string()));
    EXPECT_EQ(gitErrorOf([&] { runner.status(plain.path()); }), TarvikGitError::notARepository(plain.path().string()));

    // A worktree's ".git" is a file naming a git folder elsewhere: whatever wrote it could point
    // git at any repository on this computer, so it is not followed.
    TempFolder worktrees;
    git({"worktree", "add", "-q", (worktrees.path() / "w").string(), "-b", "side"});
    EXPECT_TRUE(fs::is_regular_file(worktrees.path() / "w" / ".git"));
    EXPECT_TRUE(TarvikGit::isRepository(worktrees.path() / "w"));
    EXPECT_EQ(gitErrorOf([&] { runner.status(worktrees.path() / "w"); }),
              TarvikGitError::refused(".git points git at another repository"));
}

TEST_F(GitTest, StatusSortsPathsByColumn)
{
    auto clean = runner.status(repo.path());
    EXPECT_EQ(clean, (TarvikGitStatus{"main", {}, {}, {}}));
    EXPECT_TRUE(clean.isClean());

    repo.write("a.txt", "one\nmore\n"); // " M"
    repo.write("c.txt", "three\n");
    git({"add", "c.txt"});                 // "A "
    repo.write("c.txt", "three\nagain\n"); // "AM"
    git({"mv", "b.txt", "renamed.txt"});   // "R "
    repo.write("new.txt", "?\n");          // "??"
    auto status = runner.status(repo.path());
    EXPECT_EQ(status.branch, "main");
    EXPECT_EQ(status.staged, (std::vector<std::string>{"c.txt", "b.txt -> renamed.txt"}));
    EXPECT_EQ(status.modified, (std::vector<std::string>{"a.txt", "c.txt"}));
    EXPECT_EQ(status.untracked, (std::vector<std::string>{"new.txt"}));
    EXPECT_FALSE(status.isClean());
}

TEST_F(GitTest, BranchHeaderGivesTheBranchNameAlone)
{
    TempFolder clones;
    const fs::path clone = clones.path() / "clone";
    git({"clone", "-q", repo.path().string(), clone.string()}, clones.path());
    git({"config", "user.name", "Ada Tester"}, clone);
    git({"config", "user.email", "ada@example.com"}, clone);
    git({"commit", "-q", "--allow-empty", "-m", "Ahead"}, clone);
    EXPECT_EQ(runner.status(clone).branch, "main");

    git({"checkout", "-q", "--detach"});
    EXPECT_EQ(runner.status(repo.path()).branch, "HEAD");
}

TEST_F(GitTest, DiffIsCutToTheLimit)
{
    repo.write("a.txt", "changed\n");
    const std::string full = git({"diff", "--no-color"});
    const auto lines = static_cast<std::int64_t>(std::count(full.begin(), full.end(), '\n')) + 1;
    EXPECT_EQ(runner.diff(repo.path(), {}, false, lines, {}), full);
    EXPECT_EQ(runner.diff(repo.path(), {"b.txt"}, false, 10), "");
    EXPECT_EQ(runner.diff(repo.path(), {}, true, 10), "");

    const std::string cut = runner.diff(repo.path(), {"a.txt"}, false, 2);
    const std::string firstTwo = full.substr(0, full.find('\n', full.find('\n') + 1));
    EXPECT_EQ(cut, firstTwo + "\n\u2026 " + std::to_string(lines - 2) + " more lines. Ask for a narrower path.");
    for (std::int64_t limit : {0, -3})
        EXPECT_EQ(runner.diff(repo.path(), {}, false, limit),
                  "\n\u2026 " + std::to_string(lines) + " more lines. Ask for a narrower path.");

    // Lines of a file with CRLF endings are cut at git's line feeds: the kept part is the diff's
    // own beginning, carriage returns included.
    repo.write("b.txt", "two\r\nthree\r\n");
    const std::string crlf = git({"diff", "--no-color", "--", "b.txt"});
    const std::string kept = runner.diff(repo.path(), {"b.txt"}, false, 7);
    const std::string head = kept.substr(0, kept.rfind("\n\u2026 "));
    EXPECT_TRUE(crlf.starts_with(head + "\n")) << kept;
    EXPECT_NE(head.find("+two\r"), std::string::npos) << kept;
}

TEST_F(GitTest, LogListsCommitsNewestFirst)
{
    git({"commit", "-q", "--allow-empty", "-m", "Second\x1fwith a separator"});
    git({"commit", "-q", "--allow-empty", "-m", "Third commit"});
    // Any line break but a line feed can stand in a subject, and git prints it as it stands.
    git({"commit", "-q", "--allow-empty", "-m", "Fix\rthe\u2028thing\fnow"});
    auto commits = runner.log(repo.path(), 10);
    ASSERT_EQ(commits.size(), 3u);
    EXPECT_EQ(commits[0].subject, "Fix\rthe\u2028thing\fnow");
    commits.erase(commits.begin());
    EXPECT_EQ(commits[0].subject, "Third commit");
    EXPECT_EQ(commits[1].subject, "First commit");
    EXPECT_EQ(commits[0].author, "Ada Tester");
    EXPECT_EQ(commits[0].hash, tarvik::text::trimmingWhitespaceAndNewlines(git({"rev-parse", "--short", "HEAD~1"})));
    EXPECT_EQ(commits[0].date.size(), 10u);
    EXPECT_EQ(runner.log(repo.path(), 1).size(), 1u);
    EXPECT_TRUE(runner.log(repo.path(), -1).empty());
}

TEST_F(GitTest, StageRefusesEverySpellingOfTheWholeTree)
{
    repo.write("a.txt", "changed\n");
    repo.write("dir/c.txt", "c\n");
    EXPECT_EQ(gitErrorOf([&] { runner.stage({}, repo.path()); }), TarvikGitError::refused("nothing named to stage"));
    const std::vector<std::string> whole[] = {
        {"."},   {"-A"},     {"a.txt", "--all"},     {"./"}, {":/"}, {":(top)"}, {":!a.txt"}, {"*"}, {"**"},
        {"./*"}, {"dir/.."}, {repo.path().string()}, {""},
    };
    for (const auto& paths : whole) {
        SCOPED_TRACE(::testing::PrintToString(paths));
        EXPECT_EQ(
            gitErrorOf([&] { runner.stage(paths, repo.path()); }),
            TarvikGitError::refused("staging everything would include work that is not this task's. Name the files."));
    }
    EXPECT_TRUE(runner.status(repo.path()).staged.empty());

    runner.stage({"./a.txt", "dir"}, repo.path());
    EXPECT_EQ(runner.status(repo.path()).staged, (std::vector<std::string>{"a.txt", "dir/c.txt"}));
    EXPECT_EQ(gitErrorOf([&] { runner.stage({"missing.txt"}, repo.path()); })->kind, TarvikGitError::Kind::failed);
}

TEST_F(GitTest, PathsComeBackAsTheyAreAndGoBackInLiterally)
{
    const std::vector<std::string> names{"my file.txt", "caf\xc3\xa9.txt", "tab\there.txt", "quote\"d.txt"};
    for (const auto& name : names)
        repo.write(name, "x\n");
    auto untracked = runner.status(repo.path()).untracked;
    std::sort(untracked.begin(), untracked.end());
    auto expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(untracked, expected);
    runner.stage(untracked, repo.path());
    auto staged = runner.status(repo.path()).staged;
    std::sort(staged.begin(), staged.end());
    EXPECT_EQ(staged, expected);
}

TEST_F(GitTest, APathspecNamesOneFileNeverAPattern)
{
    repo.write("x.txt", "x\n");
    repo.write("y.txt", "y\n");
    for (const char* pattern : {"*.txt", "[a-z].txt", "?.txt"}) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(gitErrorOf([&] { runner.stage({pattern}, repo.path()); })->kind, TarvikGitError::Kind::failed);
        EXPECT_TRUE(runner.status(repo.path()).staged.empty());
    }
    repo.write("*.txt", "literal\n");
    runner.stage({"*.txt"}, repo.path());
    EXPECT_EQ(runner.status(repo.path()).staged, std::vector<std::string>{"*.txt"});
}

TEST_F(GitTest, CommitNeedsAMessageAndSomethingStaged)
{
    EXPECT_EQ(gitErrorOf([&] { runner.commit(" \n\t", repo.path()); }),
              TarvikGitError::refused("a commit needs a message"));
    EXPECT_EQ(gitErrorOf([&] { runner.commit("Work", repo.path()); }), TarvikGitError::refused("nothing is staged"));

    repo.write("a.txt", "changed\n");
    runner.stage({"a.txt"}, repo.path());
    const std::string hash = runner.commit("  Change a\n", repo.path());
    auto latest = runner.log(repo.path(), 1);
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(latest[0].hash, hash);
    EXPECT_EQ(latest[0].subject, "Change a");
}

TEST_F(GitTest, BranchNamesMustBePlain)
{
    for (const char* name : {"", "   ", "-b", "has blank", "caf\xc3\xa9", "x;rm"})
        EXPECT_EQ(gitErrorOf([&] { runner.branch(name, repo.path()); }),
                  TarvikGitError::refused("that is not a usable branch name"))
            << name;
    EXPECT_EQ(gitErrorOf([&] { runner.branch("a..b", repo.path()); })->kind, TarvikGitError::Kind::failed);

    runner.branch("  feature/x-1.2_b \n", repo.path());
    EXPECT_EQ(runner.status(repo.path()).branch, "feature/x-1.2_b");
}

} // namespace

namespace {

std::vector<fs::path> statePaths(const std::optional<std::vector<TarvikGit::StateEntry>>& state)
{
    std::vector<fs::path> paths;
    for (const auto& entry : state.value_or(std::vector<TarvikGit::StateEntry>{}))
        paths.push_back(entry.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

// Everything git takes for a repository's own state, which git on this computer obeys: a ".git"
// of any kind, and a folder of a bare repository's form, at any depth, nothing inside them.
TEST(GitRepositories, EveryFormOfGitsOwnStateIsFound)
{
    TempFolder folder;
    folder.write("a/b/c.txt", "");
    folder.write("d/.git/HEAD", "");
    folder.write("d/.git/x/.git", "gitdir: inside the git folder\n");
    folder.write("e/f/.git", "gitdir: elsewhere\n");
    fs::create_directories(folder / "g");
    fs::create_symlink("/elsewhere/.git", folder / "g/.git");
    // Bare forms: objects and refs beside HEAD, or a commondir naming them.
    folder.write("deep/down/evil.git/HEAD", "ref: refs/heads/main\n");
    fs::create_directories(folder / "deep/down/evil.git/objects");
    fs::create_directories(folder / "deep/down/evil.git/refs");
    folder.write("deep/down/evil.git/hooks/.git", "");
    folder.write("common/HEAD", "ref: refs/heads/main\n");
    folder.write("common/commondir", "../elsewhere\n");
    // Not a form: a HEAD alone, or objects and refs without one.
    folder.write("notes/HEAD", "");
    fs::create_directories(folder / "copied/objects");
    fs::create_directories(folder / "copied/refs");
    const auto found = TarvikGit::gitStateIn(folder.path());
    ASSERT_TRUE(found);
    EXPECT_EQ(statePaths(found),
              (std::vector<fs::path>{folder / "common", folder / "d/.git", folder / "deep/down/evil.git",
                                     folder / "e/f/.git", folder / "g/.git"}));

    // The folder itself in a bare repository's form is all of it.
    TempFolder bare;
    bare.write("HEAD", "ref: refs/heads/main\n");
    fs::create_directories(bare / "objects");
    fs::create_directories(bare / "refs");
    bare.write("sub/.git", "");
    EXPECT_EQ(statePaths(TarvikGit::gitStateIn(bare.path())), std::vector<fs::path>{bare.path()});
}

// What a command inside the boundary could leave in a git folder to send git on this computer
// elsewhere: named, for the command's refusal.
TEST(GitRepositories, WhatSendsGitOutsideItsFolderIsNamed)
{
    const TempFolder outside;
    outside.write("secret", "https://user:token@example.org\n");
    const struct {
        std::string vector;
        std::function<void(const TempFolder&)> plant;
        std::optional<std::string> named;
    } cases[] = {
        {"a reflog linked to a start-up file",
         [&](const TempFolder& f) { fs::create_symlink(outside / "secret", f / ".git/logs/HEAD"); }, ".git/logs/HEAD"},
        {"packed refs linked to a secret",
         [&](const TempFolder& f) { fs::create_symlink(outside / "secret", f / ".git/packed-refs"); },
         ".git/packed-refs"},
        {"objects of another repository",
         [&](const TempFolder& f) {
             fs::remove_all(f / ".git/objects");
             fs::create_symlink(outside.path(), f / ".git/objects");
         },
         ".git/objects"},
        {"a branch's ref linked out",
         [&](const TempFolder& f) { fs::create_symlink(outside / "secret", f / ".git/refs/heads/x"); },
         ".git/refs/heads/x"},
        {"a remote file naming a repository outside",
         [&](const TempFolder& f) { f.write(".git/remotes/origin", "URL: " + outside.path().string() + "\n"); },
         ".git/remotes/origin"},
        {"a branches file naming a repository outside",
         [&](const TempFolder& f) { f.write(".git/branches/up", outside.path().string() + "#main\n"); },
         ".git/branches/up"},
        // What stays inside, or reaches the network, sends git nowhere on this computer.
        {"a link inside the git folder",
         [](const TempFolder& f) { fs::create_symlink("refs/heads/main", f / ".git/refs/heads/alias"); }, std::nullopt},
        {"remotes over the network and inside",
         [](const TempFolder& f) {
             f.write(".git/remotes/origin", "URL: https://example.org/x.git\nPush: refs/heads/main\n");
             f.write(".git/branches/mirror", "git@example.org:x.git#main\n");
         },
         std::nullopt},
    };
    for (const auto& attack : cases) {
        SCOPED_TRACE(attack.vector);
        const TempFolder folder;
        for (const char* made : {".git/objects", ".git/refs/heads", ".git/logs"})
            fs::create_directories(folder / made);
        folder.write(".git/HEAD", "ref: refs/heads/main\n");
        attack.plant(folder);
        EXPECT_EQ(TarvikGit::redirection(folder.path()), attack.named);
    }
    // A bare repository's folder is judged as one.
    const TempFolder bare;
    bare.write("HEAD", "ref: refs/heads/main\n");
    fs::create_directories(bare / "objects");
    bare.write("remotes/origin", "URL: " + outside.path().string() + "\n");
    fs::create_directories(bare / "refs");
    EXPECT_EQ(TarvikGit::redirection(bare.path()), "remotes/origin");
}

TEST(GitRepositories, AFolderGitCanEnterButNotListIsNotPassedOver)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists every folder";
    TempFolder folder;
    folder.write("closed/r/.git/HEAD", "");
    folder.write("hidden/r/.git/HEAD", "");
    fs::permissions(folder / "closed", fs::perms::none);
    EXPECT_EQ(statePaths(TarvikGit::gitStateIn(folder.path())), std::vector<fs::path>{folder / "hidden/r/.git"});
    fs::permissions(folder / "hidden", fs::perms::owner_write | fs::perms::owner_exec);
    EXPECT_EQ(TarvikGit::gitStateIn(folder.path()), std::nullopt);
    fs::permissions(folder / "closed", fs::perms::owner_all);
    fs::permissions(folder / "hidden", fs::perms::owner_all);
}
