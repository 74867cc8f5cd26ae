/*
 * These tests open and create paths relative to a root folder's descriptor and check that neither
 * parent steps, absolute paths nor links reach the folder beside it. The fixture builds both
 * folders and the links between them before each test.
 */
#include "TarvikPlatform/Beneath.hpp"

#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace fs = std::filesystem;
using tarvik::testing::TempFolder;

namespace {

using Opener = tarvik::UniqueFd (*)(int, const fs::path&, int, mode_t);

// A root holding a file, a folder, a link inside and links leading out of it in every way.
class BeneathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp.write("root/inside.txt", "in");
        temp.write("root/folder/deep.txt", "deep");
        temp.write("outside/secret.txt", "secret");
        fs::create_symlink(temp / "outside", temp / "root/absolute");
        fs::create_symlink("../outside", temp / "root/relative");
        // A relative link resolves from the folder that holds it, so two steps up are needed to
        // leave the root.
        fs::create_symlink("../../outside/secret.txt", temp / "root/folder/up.txt");
        // This link goes through a link the kernel resolves itself, which leads to the file
        // system's root without being read as text.
        fs::create_symlink("/proc/self/root" + (temp / "outside").string(), temp / "root/magic");
        root = tarvik::openFolder(temp / "root");
        ASSERT_TRUE(root);
    }

    TempFolder temp;
    tarvik::UniqueFd root;
};

TEST_F(BeneathTest, NoPathLeadsOutOfTheRoot)
{
    // Both ways of opening must give the same answers.
    for (Opener open : {&tarvik::openBeneath, &tarvik::openBeneathByComponents}) {
        // The empty path opens the root itself.
        for (const char* path : {"inside.txt", "folder/deep.txt", ""})
            EXPECT_TRUE(open(root.get(), path, O_RDONLY, 0)) << path;
        for (const char* path : {"../outside/secret.txt", "absolute/secret.txt", "relative/secret.txt", "folder/up.txt",
                                 "magic/secret.txt", "folder/../../outside/secret.txt", "/etc/hostname"}) {
            // Cleared so the value checked below comes from this attempt. ENOENT would mean the
            // path was merely missing, and the refusal would prove nothing.
            errno = 0;
            EXPECT_FALSE(open(root.get(), path, O_RDONLY, 0)) << path;
            EXPECT_NE(errno, ENOENT) << path;
        }
    }
}

TEST_F(BeneathTest, MakesFoldersWithoutFollowingLinks)
{
    tarvik::UniqueFd made = tarvik::makeFoldersBeneath(root.get(), "new/deeper");
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(temp / "root/new/deeper"));
    // The first component is a link to the outside folder; following it would create the new
    // folder there.
    EXPECT_THROW(tarvik::makeFoldersBeneath(root.get(), "absolute/planted"), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(temp / "outside/planted"));
}

} // namespace
