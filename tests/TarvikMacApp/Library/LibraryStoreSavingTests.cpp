/*
 * Tests a store that is handed library states and writes them later: after its delay, on flush(),
 * or when it is destroyed. The delay here is an hour, so each test chooses the moment of writing
 * by flushing or by ending the store's block. Problems come back through the main queue and are
 * seen only once a test drains it. Secrets belong in a secret store, so the tests search the
 * written files and kept copies for traces of them, using keyrings that answer, refuse or stay
 * silent.
 */
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/SecretStore.hpp"

#include "Fixtures.hpp"
#include "Support/KeptAside.hpp"
#include "Support/TarvikHome.hpp"
#include "Support/UnansweringKeyring.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Store = TarvikMacLibraryStore;

// Long enough that nothing is written unless something asks for it.
constexpr std::chrono::milliseconds never{std::chrono::hours(1)};

// The secret store and the queue belong to the fixture, so they outlive the stores made inside a
// test body, even those destroyed in an inner block.
class MacLibraryStoreSavingTest : public ::testing::Test {
protected:
    TarvikMacLibrary named(std::string name)
    {
        // The store moves secrets out of the file, so a document that kept them would not equal
        // what Store::load gives back.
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

TEST_F(MacLibraryStoreSavingTest, LatestStateWinsAndIsWrittenAtQuit)
{
    const auto file = Store::url("ada@example.org");
    {
        // The inner block matters: its end destroys the store, and that is what writes the file.
        Store current(secrets, queue, never);
        EXPECT_EQ(current.open(file).library, TarvikMacLibrary{});
        for (int key = 0; key < 40; ++key)
            current.save(named("Ada" + std::to_string(key)));
        EXPECT_FALSE(fs::exists(file));
    }
    // Of the forty states, Ada0 to Ada39, the file holds the last.
    EXPECT_EQ(Store::load(file), named("Ada39"));
}

// Opening another account's file must not lose or misplace the state still waiting for the earlier
// one. There is no flush here, so the switches themselves have to settle it.
TEST_F(MacLibraryStoreSavingTest, EachAccountsLibraryStaysInItsOwnFile)
{
    const auto ada = Store::url("ada@example.org");
    const auto bob = Store::url("bob@example.org");
    {
        Store current(secrets, queue, never);
        current.open(ada);
        current.save(named("Ada"));
        EXPECT_EQ(current.open(bob).library, TarvikMacLibrary{});
        current.save(named("Bob"));
        // Ada's state was only handed to save() before Bob's file was opened, and it must already
        // be readable here.
        EXPECT_EQ(current.open(ada).library, named("Ada"));
        current.save(named("Ada again"));
    }
    EXPECT_EQ(Store::load(ada), named("Ada again"));
    EXPECT_EQ(Store::load(bob), named("Bob"));
}

TEST_F(MacLibraryStoreSavingTest, SecretsLiveInTheSecretStoreAndTheGitHubTokenIsTheConnectors)
{
    const auto ada = Store::url("ada@example.org");
    const auto bob = Store::url("bob@example.org");
    // An old file that still holds both secrets in the clear.
    auto old = named("Ada");
    old.settings.githubToken = "ghp_cleartext";
    old.settings.mediaKey = "media-cleartext";
    // The static save writes the document as it stands, secrets included, which is how the test
    // gets its old file.
    Store::save(old, ada);
    {
        Store current(secrets, queue, never);
        // The caller still gets both secrets on opening, although the file is about to be
        // rewritten without them.
        EXPECT_EQ(current.open(ada).library, old);
        current.flush();
        const std::string text = tarvik::readFileIfPresent(ada).value_or("");
        EXPECT_EQ(text.find("cleartext"), std::string::npos);
        EXPECT_EQ(text.find("githubToken"), std::string::npos);

        EXPECT_EQ(secrets.get("app.tarvik.connectors", "connector.github"), "ghp_cleartext")
            << "the GitHub connector's own item";
        // Bob's file never held a token. It comes from the one shared connector item that opening
        // Ada's file filled.
        const auto bobs = current.open(bob).library.settings;
        EXPECT_EQ(bobs.githubToken, "ghp_cleartext") << "one GitHub token for this computer";
        EXPECT_FALSE(bobs.mediaKey) << "the media key is each account's own";
        // Ada's file no longer holds the secrets, so equality here shows that they came back from
        // the secret store.
        EXPECT_EQ(current.open(ada).library, old);

        auto changed = old;
        changed.settings.githubToken = "ghp_new";
        // Clearing the key has to remove its stored item too; if the save merely skipped an empty
        // key, the reopened store would find the old one.
        changed.settings.mediaKey.reset();
        current.save(changed);
    }
    // A new store over the same secret store shows what was really kept, not what the first one
    // held in memory.
    Store reopened(secrets, queue, never);
    const auto settings = reopened.open(ada).library.settings;
    EXPECT_EQ(settings.githubToken, "ghp_new");
    EXPECT_EQ(secrets.get("app.tarvik.connectors", "connector.github"), "ghp_new");
    EXPECT_FALSE(settings.mediaKey);
    EXPECT_EQ(tarvik::readFileIfPresent(ada).value_or("").find("ghp_new"), std::string::npos);
}

TEST_F(MacLibraryStoreSavingTest, DamagedFilesAreKeptAsideBeforeTheFirstSave)
{
    const std::string turn =
        R"({"id":"00000000-0000-4000-8000-000000000001","chat":"00000000-0000-4000-8000-000000000002","author":"person","text":"hi"})";
    // This turn lacks its chat and text, which makes it unreadable.
    const std::string badTurn = R"({"id":"00000000-0000-4000-8000-000000000003","author":"person"})";
    struct Case {
        const char* name;
        std::string contents;
        tarvik::ReadLosses lost;
    };
    // Each case names the lists or parts that reading gives up. An empty list of losses marks the
    // text that is not JSON at all, where the whole file counts as unreadable; the check on
    // reading.unreadable relies on that.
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
        SCOPED_TRACE(testCase.name);
        // Each case gets an account, and so a file, of its own, but all the files lie in the same
        // folder.
        const auto file = Store::url(std::string(testCase.name) + "@example.org");
        fs::create_directories(file.parent_path());
        tarvik::writeAtomically(file, testCase.contents);
        Store current(secrets, queue, never);
        const auto reading = current.open(file);
        EXPECT_EQ(reading.losses, testCase.lost);
        EXPECT_EQ(reading.unreadable, testCase.lost.empty());
        // A file the store tidies on opening is written over at once, on its worker; whenever the
        // first write comes, the damaged file is kept aside before it.
        current.flush();
        // There may be no copy yet at this point, so the loop checks only that a copy, if made,
        // holds the damaged text.
        for (const auto& copy : tarvik::testing::keptAsideCopies(file.parent_path()))
            EXPECT_EQ(tarvik::readFileIfPresent(copy).value_or(""), testCase.contents);

        current.save(named("fresh"));
        current.flush();
        EXPECT_EQ(Store::load(file), named("fresh"));
        const auto copies = tarvik::testing::keptAsideCopies(file.parent_path());
        // One copy, even if the file was written both on opening and now: the second write
        // replaces a good file, which needs no keeping.
        ASSERT_EQ(copies.size(), 1U);
        EXPECT_EQ(tarvik::readFileIfPresent(copies.front()).value_or(""), testCase.contents);
        // The folder is shared by the cases, so a copy left here would make the next case count
        // two.
        fs::remove(copies.front());
    }
}

TEST_F(MacLibraryStoreSavingTest, EmptyChatsAreDroppedFromTheFileAtOnce)
{
    const auto file = Store::url("ada@example.org");
    auto document = named("Ada");
    // Chat 11, the second in "Work", loses its only turn, so one chat of that folder should be
    // left after reading.
    document.folders[0].chats[1].turns.clear();
    Store::save(document, file);
    Store current(secrets, queue, never);
    const auto reading = current.open(file);
    EXPECT_EQ(reading.library.folders[0].chats.size(), 1u);
    // Dropping an empty chat is no loss of data, so nothing is noted and, below, no copy is kept
    // aside.
    EXPECT_TRUE(reading.losses.empty());
    // No save() came before this flush; opening alone has to lead to the rewrite.
    current.flush();
    EXPECT_EQ(Store::load(file), reading.library);
    EXPECT_TRUE(tarvik::testing::keptAsideCopies(file.parent_path()).empty());
}

TEST_F(MacLibraryStoreSavingTest, FailedWritesAreReportedAndTheNextSaveTriesAgain)
{
    tarvik::testing::TempFolder folder;
    // The "Tarvik" folder does not exist yet, so the store would have to make it when it first
    // writes.
    const auto file = folder / "Tarvik/library.json";
    std::vector<std::optional<std::string>> problems;
    Store current(secrets, queue, never);
    current.onProblem = [&](std::optional<std::string> problem) { problems.push_back(std::move(problem)); };
    current.open(file);
    // The blocker comes after open(), so opening sees a plainly missing file and only the write
    // fails.
    const auto blocker = folder.write("Tarvik", "a file where the folder should be");
    current.save(named("first"));
    current.flush();
    // The report waits in the queue until it is drained, and one failed write queues one call.
    EXPECT_EQ(queue.drain(), 1u);
    ASSERT_EQ(problems.size(), 1u);
    ASSERT_TRUE(problems[0]);
    EXPECT_NE(problems[0]->find(file.string()), std::string::npos);

    // The same library again: it is not on disk yet, so it is written.
    fs::remove(blocker);
    current.save(named("first"));
    current.flush();
    // The write that works after a failure queues one more call, this time with no problem in it,
    // so a listener can take its message down.
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(problems.back(), std::nullopt) << "the problem is gone";
    EXPECT_EQ(Store::load(file), named("first"));
}

// By the time the store's last write fails, nobody may be left to drain the queue, so the message
// has to go to standard error.
TEST_F(MacLibraryStoreSavingTest, AWriteThatFailsAtTheEndIsToldOnStandardError)
{
    tarvik::testing::TempFolder folder;
    folder.write("Tarvik", "a file where the folder should be");
    ::testing::internal::CaptureStderr();
    {
        Store current(secrets, queue, never);
        current.open(folder / "Tarvik/library.json");
        // The write happens as the block ends, so the capture has to start before the block and be
        // read after it.
        current.save(named("last words"));
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("could not be saved"), std::string::npos) << told;
}

TEST_F(MacLibraryStoreSavingTest, AFileThatCannotBeKeptAsideIsNeverSavedOver)
{
    tarvik::testing::TempFolder folder;
    const auto file = folder / "library.json";
    // A folder stands where the library file should be. It cannot be read as a library, and the
    // file inside shows whether the store replaced or removed it.
    fs::create_directory(file);
    folder.write("library.json/inside", "precious");
    int problems = 0;
    Store current(secrets, queue, never);
    // A call without a problem means that an earlier one is over, so only calls that carry one are
    // counted.
    current.onProblem = [&](const std::optional<std::string>& problem) { problems += problem ? 1 : 0; };
    EXPECT_TRUE(current.open(file).unreadable);
    current.save(named("over it"));
    current.flush();
    queue.drain();
    EXPECT_EQ(problems, 1);
    EXPECT_EQ(folder.read("library.json/inside"), "precious");
}

TEST_F(MacLibraryStoreSavingTest, SecretsNeverReachACopyKeptAside)
{
    const auto file = Store::url("ada@example.org");
    fs::create_directories(file.parent_path());
    // A damaged file that still holds both secrets in the clear.
    tarvik::writeAtomically(file, R"({"folders": 3, "settings": {"githubToken": "ghp_cleartext",)"
                                  R"( "mediaKey": "media-cleartext", "displayName": "Ada"}})");
    {
        Store current(secrets, queue, never);
        const auto reading = current.open(file);
        // The token is still picked out of the damaged file, so cleaning the copy does not cost
        // the person their secret.
        EXPECT_EQ(reading.library.settings.githubToken, "ghp_cleartext");
        // The save is written as the block ends, and the damaged file must be kept aside before
        // that.
        current.save(named("fresh"));
    }
    const auto copies = tarvik::testing::keptAsideCopies(file.parent_path());
    ASSERT_EQ(copies.size(), 1U);
    const std::string kept = tarvik::readFileIfPresent(copies.front()).value_or("");
    EXPECT_EQ(kept.find("cleartext"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\"displayName\": \"Ada\""), std::string::npos) << "the rest is kept as it was";
    EXPECT_EQ(tarvik::readFileIfPresent(file).value_or("").find("cleartext"), std::string::npos);
}

// A keyring that takes nothing, as on a desktop without one.
class RefusingSecretStore final : public tarvik::SecretStore {
public:
    // Reading gives nothing instead of throwing, just as for a secret that was never stored; only
    // removing and storing fail.
    std::optional<std::string> get(std::string_view, std::string_view) override { return std::nullopt; }
    void remove(std::string_view service, std::string_view account) override
    {
        throw tarvik::SecretStoreError("remove", std::string(service), std::string(account), "no keyring");
    }

private:
    void store(std::string_view service, std::string_view account, std::string_view) override
    {
        throw tarvik::SecretStoreError("save", std::string(service), std::string(account), "no keyring");
    }
};

TEST_F(MacLibraryStoreSavingTest, ASecretTheKeyringRefusesIsKeptNowhereElseAndIsReported)
{
    const auto file = Store::url("ada@example.org");
    auto document = named("Ada");
    document.settings.mediaKey = "media_kept";
    // The static save leaves the media key in the file in clear, so opening has to move it to a
    // keyring that will refuse it.
    Store::save(document, file);
    RefusingSecretStore refusing;
    std::vector<std::string> problems;
    {
        Store current(refusing, queue, never);
        current.onProblem = [&](const std::optional<std::string>& problem) {
            problems.push_back(problem.value_or(""));
        };
        // The refusal does not take the key from the caller: the opened library still equals the
        // document, media key included.
        EXPECT_EQ(current.open(file).library, document) << "usable for this run";
        auto changed = document;
        changed.settings.displayName = "Ada L.";
        current.save(changed);
    }
    // The queue and the list of problems outlive the store, so reports it queued can still be
    // delivered after it is gone.
    queue.drain();
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.front().find("media key"), std::string::npos);
    EXPECT_NE(problems.front().find("until ViruviRedaro quits"), std::string::npos);
    EXPECT_EQ(problems.front().find("media_kept"), std::string::npos) << "a problem never shows the secret";
    const auto text = tarvik::readFileIfPresent(file).value_or("");
    // The refused key is not put back into the file as a fallback, so once the store is gone it
    // exists nowhere on disk.
    EXPECT_EQ(text.find("media_kept"), std::string::npos) << "the file never holds it in clear";
    EXPECT_EQ(Store::load(file).settings.displayName, "Ada L.");
}

// A keyring may take long to answer, for instance while it asks the person to unlock it. The test
// stops it on purpose and checks that save(), the file writes and the store's end go on without
// it, while changes and later reads of secrets keep their order.
TEST_F(MacLibraryStoreSavingTest, AChangedSecretWaitsForTheKeyringOnItsThreadInOrderWithTheReadsAfterIt)
{
    const auto file = Store::url("ada@example.org");
    // The keyring is shared because its work can go on after the store that started it is gone.
    const auto keyring = std::make_shared<tarvik::testing::UnansweringKeyring>();
    // items() reaches the stored secrets directly, without waiting for the keyring to answer.
    keyring->items().set("app.tarvik.connectors", "connector.github", "ghp_old");
    // Declared outside both blocks: it outlives the stores and carries the secret writes they
    // leave behind.
    TarvikOrbKeychainWrites writes;
    std::optional<Store::SharedSecrets> read;
    {
        Store current(keyring, writes, queue, never);
        // The file and its secrets are read beforehand through items(), so opening does not meet
        // the silent keyring.
        current.open(Store::prepare(file, keyring->items()));
        auto changed = named("Ada");
        changed.settings.githubToken = "ghp_new";
        changed.settings.mediaKey = "media_new";
        current.save(changed);
        // What reads the shared token after the change must find the change.
        current.inOrder([&read](tarvik::SecretStore& secrets) -> std::function<void()> {
            auto found = Store::readSharedSecrets(secrets);
            return [&read, found] { read = found; };
        });
        // Waiting for the first request shows that the secret write has really begun; save() has
        // returned although nothing was answered.
        ASSERT_TRUE(keyring->waitUntilAsked());
        EXPECT_FALSE(keyring->answering()) << "saving waited for the keyring";
        current.writeFiles();
        EXPECT_EQ(Store::load(file).settings.displayName, "Ada") << "the file does not wait for the keyring";
        // Both new secrets end in "_new", so one search covers them.
        EXPECT_EQ(tarvik::readFileIfPresent(file).value_or("").find("_new"), std::string::npos);

        keyring->answer();
        // The flush comes after the answer because the checks below expect both secrets to be
        // stored by the time it returns.
        current.flush();
        EXPECT_EQ(keyring->items().get("app.tarvik.connectors", "connector.github"), "ghp_new");
        // The item's name is built from the file's stem, which gives each library file a media key
        // of its own.
        EXPECT_EQ(keyring->items().get("app.tarvik.library", file.stem().string() + ".mediaKey"), "media_new");
        queue.drain();
        ASSERT_TRUE(read);
        // The first shared secret is the GitHub token. Finding "ghp_new" and not "ghp_old" shows
        // that the read ran after the write.
        EXPECT_EQ((*read)[0], std::optional<std::string>("ghp_new"));
    }
    // A store that goes while the keyring is silent does not wait for it, and loses nothing.
    const auto silent = std::make_shared<tarvik::testing::UnansweringKeyring>();
    {
        Store current(silent, writes, queue, never);
        current.open(Store::prepare(file, silent->items()));
        auto changed = named("Ada");
        changed.settings.mediaKey = "media_last";
        current.save(changed);
        // The store may go only once its request has reached the keyring; otherwise the test would
        // not cover a write already under way.
        ASSERT_TRUE(silent->waitUntilAsked());
    }
    EXPECT_FALSE(silent->answering()) << "the store waited for the keyring as it went";
    silent->answer();
    // The store is gone, so the wait goes through the object that took over its writes, for at
    // most a minute.
    ASSERT_TRUE(writes.await(std::chrono::seconds(60)));
    EXPECT_EQ(silent->items().get("app.tarvik.library", file.stem().string() + ".mediaKey"), "media_last");
}

} // namespace
