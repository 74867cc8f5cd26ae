/*
 * Covers the pieces that scenarios build a conversation from: finding the command in a reply,
 * printing a verdict, making turns, and owning a scratch folder on disk. The folder tests work
 * below a root of their own with two siblings: parent, where scenario folders are made, and
 * elsewhere, which has to stay untouched. Links from the first into the second show whether
 * writing or removing ever leaves the scenario folder.
 */
#include "TarvikMacApp/Diagnostics/ScenarioTurns.hpp"

#include "TarvikMacApp/Pipeline/MacReply.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace scenario_turns_tests {

namespace fs = std::filesystem;
using TarvikMacScenario::ScenarioFolder;

// A private folder for one test, removed afterwards.
class ScenarioFolderTest : public ::testing::Test {
protected:
    // The random part of the name keeps parallel or aborted runs apart. The file keep.txt is the
    // witness that nothing reached through a link.
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("scenario-folder-test-" + tarvik::Uuid::random().string());
        fs::create_directories(root / "parent");
        fs::create_directories(root / "elsewhere");
        std::ofstream(root / "elsewhere" / "keep.txt") << "keep";
    }
    // remove_all deletes a symbolic link itself and not its target, so links left by a test do no
    // harm here.
    void TearDown() override { fs::remove_all(root); }

    fs::path parent() const { return root / "parent"; }
    fs::path elsewhere() const { return root / "elsewhere"; }

    // Names handed out in order, the last one again once they run out.
    static std::function<std::string()> names(std::vector<std::string> list)
    {
        // The counter is shared through a pointer because std::function may be copied, and the
        // copies have to go on counting together.
        auto next = std::make_shared<std::size_t>(0);
        // The index is capped at the last element: a list of one gives index 0 again and again,
        // which is how a test plays a name that stays taken. The list must not be empty, or the
        // cap wraps around.
        return [list, next] { return list[std::min((*next)++, list.size() - 1)]; };
    }

    fs::path root;
};

TEST(ScenarioTurns, ACommandComesFromTheToolCallFirstThenTheRunLine)
{
    struct Case {
        const char* what;
        std::optional<TarvikMacTooling::Call> call;
        std::string text;
        std::optional<std::string> command;
    };
    // The tool call is looked at first, and its command counts whatever the tool is called. A
    // missing or blank command falls through to the text, where a run line counts only as the last
    // line.
    const Case cases[] = {
        {"tool call", TarvikMacTooling::Call{"run_command", R"({"command":"cat package.json"})"}, "Looking.",
         "cat package.json"},
        {"tool call over a run line", TarvikMacTooling::Call{"run_command", R"({"command":"ls"})"},
         "Looking.\n@run pwd", "ls"},
        {"any tool's name", TarvikMacTooling::Call{"web_search", R"({"command":"ls -a"})"}, "", "ls -a"},
        {"a call without a command falls through", TarvikMacTooling::Call{"web_search", R"({"query":"x"})"},
         "Let me see.\n@run cat index.js", "cat index.js"},
        {"a blank command falls through", TarvikMacTooling::Call{"run_command", R"({"command":"  "})"}, "@run pwd",
         "pwd"},
        {"run line only", std::nullopt, "Checking the folder.\n@run ls -la", "ls -la"},
        {"an answer", std::nullopt, "The version is 2.4.1.", std::nullopt},
        {"a run line that is not the last line", std::nullopt, "@run ls\nthen I answer", std::nullopt},
    };
    for (const Case& testCase : cases) {
        TarvikMacReply reply;
        reply.text = testCase.text;
        reply.toolCall = testCase.call;
        EXPECT_EQ(TarvikMacScenario::commandOf(reply), testCase.command) << testCase.what;
    }
}

TEST(ScenarioTurns, TheVerdictIsPrintedAsItsCaseWithTheReasonQuoted)
{
    using Verdict = TarvikMacHere::Verdict;
    // Quotes, backslashes and line breaks in the reason come out escaped, so a verdict stays on
    // one line. An empty reason still prints its pair of quotes.
    const std::pair<Verdict, std::string> cases[] = {
        {Verdict::allowed(), "allowed"},
        {Verdict::ask("Deletes files"), R"(ask("Deletes files"))"},
        {Verdict::refused("Reads \"keys\" in C:\\x\nand more"), R"(refused("Reads \"keys\" in C:\\x\nand more"))"},
        {Verdict::ask(""), R"(ask(""))"},
    };
    for (const auto& [verdict, text] : cases)
        EXPECT_EQ(TarvikMacScenario::verdictText(verdict), text);
}

// Two turns made one after the other share neither an id nor a chat, so nothing ties them to a
// stored conversation.
TEST(ScenarioTurns, TurnsAreFreshAndBelongToNoChatOrAgent)
{
    const TarvikLinkTurn person = TarvikMacScenario::personTurn("What version?");
    const TarvikLinkTurn agent = TarvikMacScenario::agentTurn("Looking.", "page text");
    EXPECT_EQ(person.author, TarvikLinkTurn::Author::person);
    EXPECT_EQ(agent.author, TarvikLinkTurn::Author::tarvik);
    EXPECT_EQ(person.text, "What version?");
    EXPECT_EQ(agent.evidence, "page text");
    EXPECT_FALSE(person.evidence);
    for (const TarvikLinkTurn* turn : {&person, &agent}) {
        EXPECT_FALSE(turn->id.isNil());
        EXPECT_NE(turn->id, turn->chat);
        EXPECT_TRUE(turn->chatTitle.empty());
        EXPECT_FALSE(turn->agent);
        // A turn left with a zero time would fail here.
        EXPECT_GT(turn->at.sinceReferenceDate, 0);
    }
    EXPECT_NE(person.id, agent.id);
    EXPECT_NE(person.chat, agent.chat);
}

// Both write and makeFolder take paths relative to the folder and create the folders in between,
// as "build/bundle.js" and "empty/inner" need.
TEST_F(ScenarioFolderTest, TheFolderIsPrivateAndHoldsWhatWasWritten)
{
    std::optional<ScenarioFolder> folder = ScenarioFolder::make(names({"probe-a"}), parent());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->path(), parent() / "probe-a");
    EXPECT_EQ(folder->name(), "probe-a");
    folder->write("package.json", R"({"v":1})");
    folder->write("build/bundle.js", "old");
    folder->makeFolder("empty/inner");
    struct stat info {};
    ASSERT_EQ(::stat(folder->path().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner,
    // none for others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(tarvik::readFileIfPresent(folder->path() / "package.json"), R"({"v":1})");
    EXPECT_EQ(tarvik::readFileIfPresent(folder->path() / "build" / "bundle.js"), "old");
    EXPECT_TRUE(fs::is_directory(folder->path() / "empty" / "inner"));
}

TEST_F(ScenarioFolderTest, SomethingAlreadyAtTheNameIsPassedOverForTheNextName)
{
    // A link planted at the first name, and a folder of someone else's at the second.
    fs::create_directory_symlink(elsewhere(), parent() / "probe-a");
    fs::create_directory(parent() / "probe-b");
    std::optional<ScenarioFolder> folder = ScenarioFolder::make(names({"probe-a", "probe-b", "probe-c"}), parent());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->name(), "probe-c");
    folder->write("index.js", "x");
    // The count of 1 is keep.txt alone; had the planted link been used as the folder, index.js
    // would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere()), fs::directory_iterator()), 1);
    // Removing probe-c must leave the two entries that were there before it, since the scenario
    // did not make them.
    folder->remove();
    EXPECT_TRUE(fs::is_symlink(parent() / "probe-a"));
    EXPECT_TRUE(fs::is_directory(parent() / "probe-b"));

    // Every name taken, or a name that is a path: no folder at all.
    EXPECT_FALSE(ScenarioFolder::make(names({"probe-a"}), parent()));
    // From parent this name would land directly in root, so that is where the next check looks.
    EXPECT_FALSE(ScenarioFolder::make(names({"../escape"}), parent()));
    EXPECT_FALSE(fs::exists(root / "escape"));
}

// The folder er gets mode 0500, which for an ordinary user blocks deleting the file in it, so
// removal has to restore write permission before it can empty the folder. The three links cover a
// directory, a file and a target that does not exist.
TEST_F(ScenarioFolderTest, RemovingItNeverFollowsALinkInside)
{
    {
        std::optional<ScenarioFolder> folder = ScenarioFolder::make(names({"probe-a"}), parent());
        ASSERT_TRUE(folder);
        folder->write("deep/er/file.txt", "x");
        fs::create_directory_symlink(elsewhere(), folder->path() / "deep" / "to-elsewhere");
        fs::create_symlink(elsewhere() / "keep.txt", folder->path() / "keep-link");
        fs::create_symlink(folder->path() / "gone", folder->path() / "dangling");
        ::chmod((folder->path() / "deep" / "er").c_str(), 0500);
        // Going out of scope removes it.
    }
    EXPECT_FALSE(fs::exists(parent() / "probe-a"));
    EXPECT_EQ(tarvik::readFileIfPresent(elsewhere() / "keep.txt"), "keep");

    std::optional<ScenarioFolder> again = ScenarioFolder::make(names({"probe-b"}), parent());
    ASSERT_TRUE(again);
    // A second removal does nothing, which also matters for the destructor that runs after an
    // explicit call.
    again->remove();
    again->remove();
    EXPECT_FALSE(fs::exists(parent() / "probe-b"));
}

// The chain is "tree" plus five folders named "d", six levels in all. A limit of 3 stops before
// the bottom and reports false; a limit of 6 just reaches it.
TEST_F(ScenarioFolderTest, AFolderTooDeepIsLeftRatherThanFollowedForever)
{
    fs::path deep = parent() / "tree";
    for (int level = 0; level < 5; ++level)
        deep /= "d";
    fs::create_directories(deep);
    // removeTree takes the open parent directory and a name inside it, not a full path.
    const tarvik::UniqueFd parentFd(::open(parent().c_str(), O_RDONLY | O_DIRECTORY));
    EXPECT_FALSE(TarvikMacScenario::removeTree(parentFd.get(), "tree", 3));
    EXPECT_TRUE(TarvikMacScenario::removeTree(parentFd.get(), "tree", 6));
    EXPECT_FALSE(fs::exists(parent() / "tree"));
}

} // namespace scenario_turns_tests
