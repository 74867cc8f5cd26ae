/*
 * Checks which library file the model works on at start, at sign-in and when another file was
 * chosen, and how settings and keychain items follow the account. The tests lay out library files
 * and keychain items first and build the model afterwards, because it starts from what it finds
 * there. Adoption then ties the model to the account's file. Changes stay in memory until
 * flushLibrary, so it comes before reading the disk. Two tests hold the keyring back on purpose,
 * to separate what the model does at once from what it takes up after a worker has read.
 */
#include "ModelTesting.hpp"

#include "Support/KeptAside.hpp"
#include "Support/UnansweringKeyring.hpp"

#include "TarvikMacApp/Library/Fixtures.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

namespace fs = std::filesystem;

TEST_F(MacModelTest, AdoptionMovesTheLibraryToTheAccountsFileAndTakesOverTheSharedFileOnce)
{
    struct Case {
        std::string name;
        std::optional<std::string> sharedEmail; // none: the shared file does not decode
        std::string account;                    // empty: signed out
        bool copied;
    };
    // The shared file is taken over when its email equals the account without regard to letter
    // case; an empty email matches being signed out. A file that does not decode is taken over as
    // well, but as bytes, so it brings no chats. With another owner the account starts without
    // those chats.
    const std::vector<Case> cases{
        {"signed out, shared file of nobody", "", "", true},
        {"signed out, shared file that does not decode", std::nullopt, "", true},
        {"the owner in another letter case", "Ada@Example.ORG", "ada@example.org", true},
        {"somebody else's shared file", "bob@example.org", "ada@example.org", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each row gets its own home, made before the path of the shared file is asked for, so
        // files of one row cannot affect the next.
        tarvik::testing::TarvikHome caseHome;
        const auto sharedFile = TarvikMacLibraryStore::url();
        // Chat 2 has no turns and exists to show that loading drops it; chat 1 is the mark that
        // tells whether the shared library was taken over.
        TarvikMacChat emptyChat = library::chat(2);
        emptyChat.turns.clear();
        TarvikMacLibrary shared{{library::folder(100, "Work", {library::chat(1), emptyChat})}, {}};
        shared.settings.email = testCase.sharedEmail.value_or("");
        // The text breaks off inside an array, so it cannot be read as JSON.
        const auto sharedText = testCase.sharedEmail ? TarvikMacLibraryStore::encode(shared) : "[1, 2";
        caseHome.write(sharedFile.string(), sharedText);

        const auto model = makeModel();
        model->flushLibrary();
        // Read after the model was made and flushed, so anything that start wrote is already in it
        // and the later comparison measures adoption alone.
        const auto sharedAfterCreation = caseHome.read(sharedFile);
        if (!testCase.account.empty())
            signIn(*model, testCase.account);
        // Adoption runs for the signed-out rows too, with the file of the empty account as its
        // target.
        adopt(*model);

        const auto target = TarvikMacLibraryStore::url(testCase.account);
        EXPECT_EQ(model->libraryURL.peek(), target);
        EXPECT_EQ(model->customAgentStore.currentFile(), TarvikOrbCustomAgentStore::url(testCase.account));
        EXPECT_EQ(model->library->settings.email, testCase.account);
        const bool tookTheChats = (model->library->chat(library::uuid(1)) != nullptr);
        // The damaged file is copied but yields no chats, so both conditions are needed.
        EXPECT_EQ(tookTheChats, testCase.copied && testCase.sharedEmail.has_value());
        EXPECT_FALSE(model->library->chat(library::uuid(2))) << "chats without turns are dropped on loading";
        EXPECT_EQ(caseHome.read(sharedFile), sharedAfterCreation) << "adoption leaves the shared file as it was";
        model->flushLibrary();
        EXPECT_EQ(TarvikMacLibraryStore::load(target), model->library.peek());
        if (!testCase.sharedEmail) {
            // A change is needed here: saving it is what would write over the damaged copy, and
            // the damaged text has to be set aside before that.
            model->newFolder();
            model->flushLibrary();
            const auto copies = tarvik::testing::keptAsideCopies(target.parent_path());
            ASSERT_EQ(copies.size(), 1U) << "the damaged copy is kept aside before it is saved over";
            EXPECT_EQ(caseHome.read(copies.front()), sharedText);
            // Searching backwards from position 0 tests for a prefix: the kept copy's name begins
            // with the library file's name.
            EXPECT_EQ(copies.front().filename().string().rfind(target.filename().string(), 0), 0U);
        }
    }
}

TEST_F(MacModelTest, AdoptingTheSameAccountAgainKeepsTheOpenAndPendingChat)
{
    const auto model = makeModel();
    signIn(*model, "ada@example.org");
    adopt(*model);
    model->remember(library::turn(1, 7, "hello"));
    model->startChat("luna", "Luna");
    // Taken as copies, so the checks after the second adoption compare with the state before it
    // and not with the live values.
    const auto pending = model->pendingChat.peek();
    const auto before = model->library.peek();

    // Called directly, with no pumping of the queue afterwards, so an adoption that dropped the
    // open chat even for a moment would be seen.
    model->adoptAccount();

    EXPECT_EQ(model->pendingChat.peek(), pending);
    EXPECT_EQ(model->openChatID.peek(), pending->id);
    EXPECT_EQ(model->library.peek(), before);
}

TEST_F(MacModelTest, AdoptionFillsAnEmptyDisplayNameAndForgetsAMissingAvatar)
{
    // This picture exists on disk, whereas gone.png is not written by the test. That difference
    // alone decides whether the avatar path is kept.
    const auto picture = home.write("me.png", "picture");
    struct Case {
        std::string name;
        std::string account;
        std::string displayName;
        std::string avatar;
        std::string expectedName;
        bool avatarKept;
    };
    // A name is suggested from the address just when someone is signed in and the name is empty. A
    // name already there stays, and without an account there is nothing to suggest from, so it
    // stays empty.
    const std::vector<Case> cases{
        {"signed in without a name", "ada@example.org", "", picture.string(),
         TarvikOrbAuth::suggestedName("ada@example.org"), true},
        {"a name is never replaced", "ada@example.org", "Ada L.", (home / "gone.png").string(), "Ada L.", false},
        {"signed out keeps an empty name", "", "", (home / "gone.png").string(), "", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto model = makeModel();
        model->library.mutate([&](TarvikMacLibrary& library) {
            library.settings.displayName = testCase.displayName;
            library.settings.avatarPath = testCase.avatar;
        });
        // The library is the shared one until the first adoption; the account starts from it.
        model->library.mutate([&](TarvikMacLibrary& library) { library.settings.email = testCase.account; });
        if (!testCase.account.empty())
            signIn(*model, testCase.account);
        adopt(*model);

        const auto& settings = model->library->settings;
        EXPECT_EQ(settings.displayName, testCase.expectedName);
        EXPECT_EQ(settings.avatarPath.has_value(), testCase.avatarKept);
        model->flushLibrary();
        // What adoption changed has to be in the saved file as well, not just in memory.
        EXPECT_EQ(TarvikMacLibraryStore::load(model->libraryURL.peek()).settings, settings);
        // The rows share one home, so the library folder is removed and the next model does not
        // start from this row's files.
        fs::remove_all(TarvikMacLibraryStore::url().parent_path());
    }
}

TEST_F(MacModelTest, AScratchModelKeepsItsFilesThroughAdoption)
{
    const auto model = TarvikMacModel::scratch(services());
    // A scratch model gets a folder of its own directly under the temporary folder, and both of
    // its files stay there whoever signs in.
    const auto folder = model->libraryURL->parent_path();
    EXPECT_EQ(folder.parent_path(), tarvik::folders::temporary());
    EXPECT_EQ(folder.filename().string().rfind("tarvik-scratch-", 0), 0U);
    signIn(*model, "ada@example.org");

    model->adoptAccount();

    EXPECT_EQ(model->libraryURL.peek(), folder / "library.json");
    EXPECT_EQ(model->customAgentStore.currentFile(), folder / "custom-agents.json");
    model->flushLibrary();
    // Keeping the file does not keep the account out: the address is still written into the
    // settings.
    EXPECT_EQ(TarvikMacLibraryStore::load(folder / "library.json").settings.email, "ada@example.org");
    // The folder was made by the scratch model and not by the test's home, so the test removes it
    // itself.
    fs::remove_all(folder);
}

TEST_F(MacModelTest, TheStoreAccountFallsBackFromHandleToAddressToDisplayName)
{
    struct Case {
        std::string handle;
        std::string signedInAs; // empty: signed out
        std::string displayName;
        std::string expected;
    };
    const std::vector<Case> cases{
        {" ada.l ", "ada@example.org", "Ada", "ada.l"},
        {"   ", "ada@example.org", "Ada", "ada"},
        {"", "@example.org", "Ada", "example.org"},
        {"", "", " Ada Lovelace ", "Ada Lovelace"},
        {"  ", "", "  ", "you"},
    };
    // One model serves all rows, so an account remembered from an earlier row would show up as a
    // wrong answer.
    const auto model = TarvikMacModel::scratch(services());
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.handle + "|" + testCase.signedInAs + "|" + testCase.displayName);
        model->library.mutate([&](TarvikMacLibrary& library) {
            library.settings.handle = testCase.handle;
            library.settings.displayName = testCase.displayName;
        });
        model->auth.setStage(testCase.signedInAs.empty() ? TarvikOrbAuth::Stage::signedOut()
                                                         : TarvikOrbAuth::Stage::signedIn(testCase.signedInAs));
        EXPECT_EQ(model->storeAccount(), testCase.expected);
        EXPECT_EQ(model->store().account(), testCase.expected) << "the store is told the account on every use";
    }
    // The same store object is handed out again, so a change of account reaches it by being told
    // and not by making a new one.
    EXPECT_EQ(&model->store(), &model->store());
    fs::remove_all(model->libraryURL->parent_path());
}

TEST_F(MacModelTest, AKeptSignInOpensTheAccountsFileWithoutReadingTheSharedOne)
{
    // The two files hold different folders, Own and Old, so the library the model ends up with
    // shows which one it read.
    TarvikMacLibrary own{{library::folder(100, "Own", {library::chat(1)})}, {}};
    own.settings.email = "ada@example.org";
    TarvikMacLibraryStore::save(own, TarvikMacLibraryStore::url("ada@example.org"));
    TarvikMacLibraryStore::save(TarvikMacLibrary{{library::folder(200, "Old", {library::chat(2)})}, {}},
                                TarvikMacLibraryStore::url());
    // Both items must be in the keychain before the model is made, since a kept sign-in is looked
    // up at start.
    TarvikKeychain::set("ada@example.org", TarvikOrbAuth::emailAccount);
    TarvikKeychain::set("refresh", TarvikOrbAuth::refreshAccount);

    const auto model = makeModel();
    // The account's file is already in use before any adoption.
    EXPECT_EQ(model->libraryURL.peek(), TarvikMacLibraryStore::url("ada@example.org"));
    EXPECT_EQ(model->library.peek(), own);
    model->adoptAccount();
    EXPECT_EQ(model->libraryURL.peek(), TarvikMacLibraryStore::url("ada@example.org"));
    // Just the folders are compared this time, because adoption may fill in settings such as an
    // empty display name.
    EXPECT_EQ(model->library->folders, own.folders);
    // The items are removed so that a later model does not start signed in.
    TarvikKeychain::remove(TarvikOrbAuth::emailAccount);
    TarvikKeychain::remove(TarvikOrbAuth::refreshAccount);
}

TEST_F(MacModelTest, AStartOnAnotherLibraryFileRestoresOffTheWindowsThreadAndKeepsToThatFile)
{
    const auto file = home.path() / "elsewhere" / "library.json";
    TarvikMacLibrary held{{library::folder(100, "Elsewhere", {library::chat(1)})}, {}};
    held.settings.displayName = "Elsewhere";
    TarvikMacLibraryStore::save(held, file);
    // This keyring holds every reader until answer is called. Its items are filled in first, and
    // it becomes the store before the model is made, so the model's first read already waits.
    const auto keyring = std::make_shared<tarvik::testing::UnansweringKeyring>();
    keyring->items().set(TarvikKeychain::service, TarvikOrbAuth::emailAccount, "ada@example.org");
    keyring->items().set(TarvikKeychain::service, TarvikOrbAuth::refreshAccount, "kept-refresh");
    // The media key lives under a service name of its own, apart from the two sign-in items.
    keyring->items().set("app.tarvik.library", "library.mediaKey", "elsewhere-media");
    TarvikKeychain::useStore(keyring);

    TarvikMacModel model(file, std::nullopt, services());
    EXPECT_TRUE(model.restoring.peek());
    // Waiting for the question proves that the read has begun elsewhere while this thread was free
    // to go on. Had the constructor read the keyring itself, the test would not have got this far.
    ASSERT_TRUE(keyring->waitUntilAsked());
    EXPECT_FALSE(keyring->answering()) << "the model waited for the keyring as it was made";
    keyring->answer();
    // The worker's result is taken up by a job on the queue, so the queue is pumped until
    // restoring ends. The loop also stops when a whole minute passes without a job, and the checks
    // below then fail instead of hanging.
    while (model.restoring.peek() && queue.waitAndDrain(std::chrono::seconds(60)) > 0) {}

    EXPECT_EQ(model.auth.stage(), TarvikOrbAuth::Stage::signedIn("ada@example.org"));
    EXPECT_EQ(model.libraryURL.peek(), file);
    EXPECT_EQ(model.library->folders, held.folders);
    // The saved library had no media key set, so this value can only have come from the keyring.
    EXPECT_EQ(model.library->settings.mediaKey, "elsewhere-media");
    model.adoptAccount();
    // With the file kept there is no library to switch to, so no switch is under way after
    // adoption.
    EXPECT_FALSE(model.switchingLibrary.peek());
    EXPECT_EQ(model.libraryURL.peek(), file) << "a library chosen at start is kept through adoption";
    EXPECT_EQ(model.library->settings.email, "ada@example.org");
}

TEST_F(MacModelTest, AwaitingRestoringTakesUpWhatWasReadAtOnceAndGivesUpOnAKeyringThatDoesNotAnswer)
{
    const auto file = home.path() / "elsewhere" / "library.json";
    TarvikMacLibrary held{{library::folder(100, "Elsewhere", {library::chat(1)})}, {}};
    TarvikMacLibraryStore::save(held, file);
    const auto keyring = std::make_shared<tarvik::testing::UnansweringKeyring>();
    keyring->items().set(TarvikKeychain::service, TarvikOrbAuth::emailAccount, "ada@example.org");
    keyring->items().set(TarvikKeychain::service, TarvikOrbAuth::refreshAccount, "kept-refresh");
    TarvikKeychain::useStore(keyring);

    TarvikMacModel model(file, std::nullopt, services());
    ASSERT_TRUE(keyring->waitUntilAsked());
    // The keyring is still silent, so the call has to come back after its limit with nothing
    // restored.
    model.awaitRestoring(std::chrono::milliseconds(1));
    EXPECT_TRUE(model.restoring.peek()) << "the window is held only as long as it allows";

    keyring->answer();
    // The queue is deliberately not pumped here: the waiting call itself applies what the worker
    // read.
    model.awaitRestoring(std::chrono::seconds(60));
    EXPECT_FALSE(model.restoring.peek()) << "taken up without the main queue";
    EXPECT_EQ(model.auth.stage(), TarvikOrbAuth::Stage::signedIn("ada@example.org"));
    EXPECT_EQ(model.library->folders, held.folders);

    // The job the worker handed back finds restoring over: what changed since stays.
    model.library.mutate([](TarvikMacLibrary& library) { library.folders[0].name = "Renamed"; });
    // Runs the job that is still queued and stops once half a second passes without another. The
    // new folder name is the witness: restoring a second time would bring back "Elsewhere".
    while (queue.waitAndDrain(std::chrono::milliseconds(500)) > 0) {}
    EXPECT_EQ(model.library->folders[0].name, "Renamed");
}

TEST_F(MacModelTest, ConnectorsAndIntegrationsKnowOneGitHubToken)
{
    // An item left from another test would make the first check below fail.
    TarvikKeychain::remove("connector.github");
    const auto model = makeModel();
    EXPECT_FALSE(model->library->settings.githubToken);

    // Connected in Connectors while the application runs: the settings show it when they open,
    // once the keychain has answered on a worker.
    TarvikKeychain::set("ghp_from_connectors", "connector.github");
    model->showsSettings = true;
    // The token arrives through the queue after a worker has read it, so one pass may be too
    // early. Fifty rounds of 200 milliseconds limit the wait to about ten seconds, after which the
    // check fails instead of hanging.
    for (int round = 0; round < 50 && !model->library->settings.githubToken; ++round)
        queue.waitAndDrain(std::chrono::milliseconds(200));
    EXPECT_EQ(model->library->settings.githubToken, "ghp_from_connectors");
    model->showsSettings = false;

    // Replaced, then disconnected, in Integrations: Connectors reads the same item.
    model->library.mutate([](TarvikMacLibrary& library) { library.settings.githubToken = "ghp_from_settings"; });
    // Saving the library is what carries the token to the keychain, so it has to come before the
    // keychain is read.
    model->flushLibrary();
    EXPECT_EQ(TarvikKeychain::get("connector.github"), "ghp_from_settings");
    // An empty token is passed on as a removal: the item disappears from the keychain and is not
    // left behind with an old value.
    model->library.mutate([](TarvikMacLibrary& library) { library.settings.githubToken.reset(); });
    model->flushLibrary();
    EXPECT_FALSE(TarvikKeychain::get("connector.github"));
    // Opening the settings reads the keychain once more. The token was removed there too, so the
    // old one must not come back, and the queue is pumped first to let the worker's answer in.
    model->showsSettings = true;
    queue.waitAndDrain(std::chrono::seconds(60));
    EXPECT_FALSE(model->library->settings.githubToken);
}
