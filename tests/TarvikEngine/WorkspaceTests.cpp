/*
 * Checks how a workspace turns path text from a caller into a real location under its root, and
 * when it throws instead. The fixture builds a temporary tree with a sibling folder outside the
 * root, plus links that stay inside, leave, or dangle; the tests then put a workspace over that
 * root or another one. Accepted paths come back with links followed and map to a relative path
 * again, while refused ones surface as TarvikFileError.
 */
#include "TarvikEngine/FileError.hpp"
#include "TarvikEngine/Workspace.hpp"

#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace fs = std::filesystem;

namespace {

class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp.write("app/src/main.c", "int main;\n");
        temp.write("app/b", "b\n");
        temp.write("outside/secret.txt", "secret\n");
        // These two names sit close to the refused name "build": one differs in case, the other by
        // a letter. Both must stay reachable, so names are matched whole and by exact case.
        fs::create_directory(root() / "Build");
        fs::create_directory(root() / "builds");
        fs::create_symlink(temp.path() / "outside", root() / "escape");
        // The target is relative, so it is read from the link's own folder and alias/main.c lands
        // on src/main.c.
        fs::create_symlink("src", root() / "alias");
        // later.txt is never created. The link must still be followed to see that it leads
        // outside, although nothing exists there.
        fs::create_symlink(temp.path() / "outside" / "later.txt", root() / "dangling");
    }
    fs::path root() const { return temp.path() / "app"; }

    tarvik::testing::TempFolder temp;
};

TEST_F(WorkspaceTest, ResolvesPathsInsideTheRootToNormalisedLocations)
{
    TarvikWorkspace workspace(root());
    // The temporary folder may itself lie behind a link, so expected locations are built from the
    // link-free root.
    const fs::path real = TarvikWorkspace::normalise(root());
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {".", ""},
        {"./a/../b", "b"},
        {"src/main.c", "src/main.c"},
        {"src/new/file.txt", "src/new/file.txt"},
        {"alias/main.c", "src/main.c"},
        {"Build/x", "Build/x"},
        {"builds/x", "builds/x"},
        {"src/distance.txt", "src/distance.txt"},
        {real.string() + "/src/../b", "b"},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        fs::path location = workspace.resolve(path);
        // The root needs its own branch: real / "" would add a trailing separator and compare
        // unequal to real.
        EXPECT_EQ(location, expected.empty() ? real : real / expected);
        EXPECT_EQ(workspace.relative(location), expected);
    }
}

TEST_F(WorkspaceTest, RefusesEveryWayOutWithTheCallersText)
{
    TarvikWorkspace workspace(root());
    // The last entry gives its length, 10, to keep the embedded NUL; without it the string would
    // end after "b", which is an accepted path.
    const std::string refused[] = {
        "..",
        "../x",
        "a/../../x",
        "/",
        "/etc/passwd",
        (temp.path() / "outside").string(),
        "~",
        "~/notes.txt",
        "~root",
        "node_modules/x",
        "src/.git/config",
        "app/build/out.o",
        "dist",
        "target",
        "escape/secret.txt",
        "dangling",
        std::string("b\0/../../x", 10),
    };
    for (const auto& path : refused) {
        SCOPED_TRACE(path);
        try {
            workspace.resolve(path);
            ADD_FAILURE() << "accepted";
        } catch (const TarvikFileError& error) {
            EXPECT_EQ(error, TarvikFileError::outsideProject(path));
        }
    }
}

// Links that go on past the kernel's limit must not leave the last one for the kernel to follow
// on open: a chain one longer than the limit that ends outside, and a loop, lead nowhere.
TEST_F(WorkspaceTest, LinksPastTheKernelsLimitLeadNowhere)
{
    constexpr int limit = 40;
    fs::create_directory(root() / "chain");
    fs::create_symlink(temp.path() / "outside" / "secret.txt", root() / "chain" / "0");
    // Link 0 leaves the root and link n names link n-1, so chain/40 takes 41 hops, one over the
    // limit of 40.
    for (int hop = 1; hop <= limit; ++hop)
        fs::create_symlink(std::to_string(hop - 1), root() / "chain" / std::to_string(hop));
    fs::create_symlink("loop", root() / "loop");
    TarvikWorkspace workspace(root());
    for (const std::string& path :
         std::vector<std::string>{"chain/" + std::to_string(limit), "loop", "loop/below.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(workspace.resolve(path), TarvikFileError);
    }
    // normalise reports a location it cannot reach with an empty path, not with an exception.
    EXPECT_TRUE(TarvikWorkspace::normalise(root() / "loop").empty());

    fs::create_symlink("looped-root", temp.path() / "looped-root");
    // Building a workspace over an unreachable root succeeds; the refusal comes at resolve, even
    // for an absolute path.
    TarvikWorkspace nowhere(temp.path() / "looped-root");
    EXPECT_THROW(nowhere.resolve("/etc/passwd"), TarvikFileError);
}

TEST_F(WorkspaceTest, HomeIsNeverExpandedEvenWhenItLiesInsideTheRoot)
{
    // With "/" as root a home folder would lie inside it, so the refusal has to come from the
    // tilde itself.
    TarvikWorkspace workspace("/");
    EXPECT_THROW(workspace.resolve("~/x"), TarvikFileError);
    EXPECT_EQ(workspace.resolve("/etc/../tmp"), TarvikWorkspace::normalise("/tmp"));
}

TEST_F(WorkspaceTest, RootSpellingsAndExcludedAncestorsBehaveAlike)
{
    temp.write("build/proj/file.txt", "x\n");
    const fs::path spellings[] = {root(), root().string() + "/", root() / "src" / ".." / "."};
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(spelling);
        TarvikWorkspace workspace(spelling);
        EXPECT_EQ(workspace, TarvikWorkspace(root()));
        EXPECT_EQ(workspace.relative(workspace.resolve("src/main.c")), "src/main.c");
    }
    // Only components below the root are tested against the excluded names.
    TarvikWorkspace underBuild(temp.path() / "build" / "proj");
    EXPECT_EQ(underBuild.relative(underBuild.resolve("file.txt")), "file.txt");
}

} // namespace
