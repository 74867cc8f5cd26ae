#include "TarvikMacApp/Library/MacLibraryFile.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"

#include "Fixtures.hpp"
#include "Support/TarvikHome.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Store = TarvikMacLibraryStore;

// Long enough that nothing is written unless something asks for it.
constexpr std::chrono::milliseconds never{std::chrono::hours(1)};

class MacLibraryFileTest : public ::testing::Test {
protected:
    TarvikMacLibrary named(std::string name)
    {
        TarvikMacLibrary document = library::fullLibrary();
        document.settings.githubToken.reset();
        document.settings.mediaKey.reset();
        document.settings.displayName = std::move(name);
        return document;
    }

    tarvik::testing::TarvikHome home;
    tarvik::MemorySecretStore secrets;
    tarvik::MainQueue queue;
};

TEST_F(MacLibraryFileTest, LatestStateWinsAndIsWrittenAtQuit)
{
    const auto file = Store::url("ada@example.org");
    {
        TarvikMacLibraryFile current(secrets, queue, never);
        EXPECT_EQ(current.open(file), TarvikMacLibrary{});
        for (int key = 0; key < 40; ++key)
            current.save(named("Ada" + std::to_string(key)));
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_EQ(Store::load(file), named("Ada39"));
}

TEST_F(MacLibraryFileTest, EachAccountsLibraryStaysInItsOwnFile)
{
    const auto ada = Store::url("ada@example.org");
    const auto bob = Store::url("bob@example.org");
    {
        TarvikMacLibraryFile current(secrets, queue, never);
        current.open(ada);
        current.save(named("Ada"));
        EXPECT_EQ(current.open(bob), TarvikMacLibrary{});
        current.save(named("Bob"));
        EXPECT_EQ(current.open(ada), named("Ada"));
        current.save(named("Ada again"));
    }
    EXPECT_EQ(Store::load(ada), named("Ada again"));
    EXPECT_EQ(Store::load(bob), named("Bob"));
}

TEST_F(MacLibraryFileTest, SecretsLiveInTheSecretStorePerAccount)
{
    const auto ada = Store::url("ada@example.org");
    const auto bob = Store::url("bob@example.org");
    // An old file that still holds both secrets in the clear.
    auto old = named("Ada");
    old.settings.githubToken = "ghp_cleartext";
    old.settings.mediaKey = "media-cleartext";
    Store::save(old, ada);
    {
        TarvikMacLibraryFile current(secrets, queue, never);
        EXPECT_EQ(current.open(ada), old);
        current.flush();
        const std::string text = tarvik::readFileIfPresent(ada).value_or("");
        EXPECT_EQ(text.find("cleartext"), std::string::npos);
        EXPECT_EQ(text.find("githubToken"), std::string::npos);

        EXPECT_FALSE(current.open(bob).settings.githubToken);
        EXPECT_EQ(current.open(ada), old);

        auto changed = old;
        changed.settings.githubToken = "ghp_new";
        changed.settings.mediaKey.reset();
        current.save(changed);
    }
    TarvikMacLibraryFile reopened(secrets, queue, never);
    const auto settings = reopened.open(ada).settings;
    EXPECT_EQ(settings.githubToken, "ghp_new");
    EXPECT_FALSE(settings.mediaKey);
    EXPECT_EQ(tarvik::readFileIfPresent(ada).value_or("").find("ghp_new"), std::string::npos);
}

TEST_F(MacLibraryFileTest, DamagedFilesAreKeptAsideBeforeTheFirstSave)
{
    const std::string turn =
        R"({"id":"00000000-0000-4000-8000-000000000001","chat":"00000000-0000-4000-8000-000000000002","author":"person","text":"hi"})";
    const std::string badTurn = R"({"id":"00000000-0000-4000-8000-000000000003","author":"person"})";
    struct Case {
        const char* name;
        std::string contents;
        tarvik::ReadLosses lost;
    };
    const std::vector<Case> cases{
        {"bad turn",
         R"({"folders":[{"chats":[{"turns":[)" + turn + "," + badTurn + "]}]}]}",
         {"folders[0].chats[0].turns"}},
        {"bad folder", R"({"folders":[{"name":"A","chats":[{"turns":[)" + turn + "]}]},[]]}", {"folders"}},
        {"non-object chat", R"({"folders":[{"name":"A","chats":["chat"]}]})", {"folders[0].chats"}},
        {"bad spend", R"({"settings":{"ledger":{"spends":[{"id":"x"}]}}})", {"settings.ledger"}},
        {"bad hired agent", R"({"settings":{"hiredAgents":["writer",{}]}})", {"settings.hiredAgents"}},
        {"not JSON", "{\"folders\": [", {}},
    };
    for (const auto& testCase : cases) {
        const auto file = Store::url(std::string(testCase.name) + "@example.org");
        fs::create_directories(file.parent_path());
        tarvik::writeAtomically(file, testCase.contents);
        TarvikMacLibraryFile current(secrets, queue, never);
        current.open(file);
        const auto recovery = current.takeRecovery();
        ASSERT_TRUE(recovery) << testCase.name;
        EXPECT_EQ(recovery->lost, testCase.lost) << testCase.name;
        ASSERT_TRUE(recovery->keptAt) << testCase.name;
        EXPECT_NE(recovery->message().find(recovery->keptAt->string()), std::string::npos);
        EXPECT_FALSE(current.takeRecovery()) << "reported once";

        current.save(named("fresh"));
        current.flush();
        EXPECT_EQ(Store::load(file), named("fresh")) << testCase.name;
        EXPECT_EQ(tarvik::readFileIfPresent(*recovery->keptAt).value_or(""), testCase.contents) << testCase.name;
    }
}

TEST_F(MacLibraryFileTest, EmptyChatsAreDroppedWithoutAReport)
{
    const auto file = Store::url("ada@example.org");
    auto document = named("Ada");
    document.folders[0].chats[1].turns.clear();
    Store::save(document, file);
    TarvikMacLibraryFile current(secrets, queue, never);
    EXPECT_EQ(current.open(file).folders[0].chats.size(), 1u);
    EXPECT_FALSE(current.takeRecovery());
}

TEST_F(MacLibraryFileTest, FailedWritesAreReportedAndTheNextSaveTriesAgain)
{
    tarvik::testing::TempFolder folder;
    const auto file = folder / "Tarvik/library.json";
    std::vector<std::string> failures;
    TarvikMacLibraryFile current(secrets, queue, never);
    current.onSaveFailure = [&](const tarvik::FileError& error) { failures.push_back(error.path.string()); };
    current.open(file);
    const auto blocker = folder.write("Tarvik", "a file where the folder should be");
    current.save(named("first"));
    current.flush();
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(failures, std::vector{file.string()});

    fs::remove(blocker);
    current.save(named("second"));
    current.flush();
    EXPECT_EQ(queue.drain(), 0u);
    EXPECT_EQ(Store::load(file), named("second"));
}

TEST_F(MacLibraryFileTest, AFileThatCannotBeKeptAsideIsNeverSavedOver)
{
    tarvik::testing::TempFolder folder;
    const auto file = folder / "library.json";
    fs::create_directory(file);
    folder.write("library.json/inside", "precious");
    int failures = 0;
    TarvikMacLibraryFile current(secrets, queue, never);
    current.onSaveFailure = [&](const tarvik::FileError&) { ++failures; };
    current.open(file);
    const auto recovery = current.takeRecovery();
    ASSERT_TRUE(recovery);
    EXPECT_FALSE(recovery->keptAt);
    current.save(named("over it"));
    current.flush();
    queue.drain();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(folder.read("library.json/inside"), "precious");
}

} // namespace
