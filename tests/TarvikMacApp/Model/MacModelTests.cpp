/*
 * Checks how the central model's library document travels between memory and disk, mostly by
 * comparing the bytes or the decoded file with what the model holds. Files that should exist
 * beforehand are written first, because the model reads its library while it is being built. A
 * change to the library stays pending until flushLibrary or the model's destruction writes it, and
 * the outcome of a save is looked at only after the main queue has been drained. The later tests
 * follow state that lives outside the document: a flag in the user defaults, the application's
 * palette and the secrets in the keyring.
 */
#include "ModelTesting.hpp"

#include "Support/KeptAside.hpp"

#include "TarvikMacApp/Library/Fixtures.hpp"
#include "TarvikPlatform/Json.hpp"

#include <QGuiApplication>
#include <QPalette>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// The library's text as another program might have written it: compact, so that any rewrite
// shows in the bytes.
std::string macModelCompactText(const TarvikMacLibrary& library)
{
    const nlohmann::json value = tarvik::json::encode(library);
    return value.dump();
}

} // namespace

// Both cases end with two chats in memory. In the second, three go in and the one without turns is
// dropped during creation, so only there is the document different from the file and worth
// writing.
TEST_F(MacModelTest, CreationRewritesTheFileOnlyWhenItHeldChatsWithoutTurns)
{
    TarvikMacChat empty = library::chat(3);
    empty.turns.clear();
    struct Case {
        std::string name;
        std::vector<TarvikMacChat> chats;
        bool rewritten;
    };
    const std::vector<Case> cases{
        {"every chat has turns", {library::chat(1), library::chat(2)}, false},
        {"one chat has none", {library::chat(1), empty, library::chat(2)}, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const TarvikMacLibrary onDisk{{library::folder(100, "Work", testCase.chats)}, {}};
        const auto text = macModelCompactText(onDisk);
        // This has to come before makeModel, since the file is read during creation.
        const auto file = home.write(TarvikMacLibraryStore::url().string(), text);

        const auto model = makeModel();
        model->flushLibrary();

        EXPECT_EQ(model->library->allChats().size(), 2U);
        EXPECT_EQ(home.read(file) != text, testCase.rewritten);
        // Holds in both cases: rewritten or not, the file must decode to exactly what the model
        // holds.
        EXPECT_EQ(TarvikMacLibraryStore::load(file), model->library.peek());
    }
}

TEST_F(MacModelTest, OnlyAChangeOfFoldersOrSettingsWritesTheLibrary)
{
    const auto file = TarvikMacLibraryStore::url();
    const auto model = makeModel();
    EXPECT_FALSE(fs::exists(file)) << "a missing library is not written at creation";

    // An assignment and a mutation are both tried, each leaving the value equal to the default
    // library a model without a file starts with.
    model->library = TarvikMacLibrary{};
    model->library.mutate([](TarvikMacLibrary&) {});
    model->flushLibrary();
    EXPECT_FALSE(fs::exists(file)) << "an assignment that leaves it equal writes nothing";

    model->library.mutate([](TarvikMacLibrary& library) { library.settings.displayName = "Ada"; });
    model->flushLibrary();
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(TarvikMacLibraryStore::load(file).settings.displayName, "Ada");

    // With the file gone, its return would prove that a write took place.
    fs::remove(file);
    model->openChatID = library::uuid(1);
    model->pane = TarvikMacModel::Pane::console;
    model->library = model->library.peek();
    model->flushLibrary();
    EXPECT_FALSE(fs::exists(file)) << "the open chat and the pane are not part of the document";
}

TEST_F(MacModelTest, AFailedSaveIsShownAndTheNextGoodSaveWritesEverything)
{
    // A file where the library's folder should be makes every write fail.
    const auto blocker = home.write("blocked", "not a folder");
    // Built directly because makeModel is bound to the shared library path, while this one needs a
    // path that runs through a regular file.
    TarvikMacModel model(blocker / "library.json", home.path(), services());

    model.newFolder();
    model.flushLibrary();
    // Runs what the save handed to the main queue, so that saveProblem is read after the report.
    queue.drain();
    ASSERT_TRUE(model.saveProblem.peek());
    EXPECT_NE(model.saveProblem.peek()->find("could not be saved"), std::string::npos);
    EXPECT_EQ(model.library->folders.size(), 1U) << "the change stays in memory";

    fs::remove(blocker);
    // The value is equal to the one held. In the test above such an assignment wrote nothing, but
    // here the failed save is still owed, so the new folder reaches the disk.
    model.library = model.library.peek();
    model.flushLibrary();
    queue.drain();
    EXPECT_FALSE(model.saveProblem.peek());
    EXPECT_EQ(TarvikMacLibraryStore::load(blocker / "library.json").folders.size(), 1U);
}

TEST_F(MacModelTest, AnUnreadableLibraryIsKeptAsideBeforeItIsSavedOver)
{
    // The text ends inside an array, so it cannot be parsed and the model starts from an empty
    // library.
    const auto file = home.write(TarvikMacLibraryStore::url().string(), "{\"folders\": [");
    const auto model = makeModel();
    EXPECT_EQ(model->library.peek(), TarvikMacLibrary{});
    // Reading alone makes no copy; the old bytes are set aside only once a save is about to
    // replace them.
    EXPECT_TRUE(tarvik::testing::keptAsideCopies(file.parent_path()).empty());

    model->newFolder();
    model->flushLibrary();

    const auto copies = tarvik::testing::keptAsideCopies(file.parent_path());
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_EQ(home.read(copies.front()), "{\"folders\": [");
    EXPECT_EQ(TarvikMacLibraryStore::load(file).folders.size(), 1U);
}

TEST_F(MacModelTest, WorkHereIsReadFromAndWrittenToTheUserDefaults)
{
    {
        // The scope destroys this model first, so the next one can know the value only from the
        // stored defaults.
        const auto model = makeModel();
        EXPECT_FALSE(model->workHere.peek());
        model->workHere = true;
    }
    EXPECT_TRUE(makeModel()->workHere.peek());
}

TEST_F(MacModelTest, TheApplicationTurnsDarkWithADarkTheme)
{
    // The palette belongs to the whole process, so it is put back at the end for the tests that
    // follow.
    const QPalette original = QGuiApplication::palette();
    const auto model = TarvikMacModel::scratch(services());
    for (const auto theme : {TarvikMacTheme::Case::black, TarvikMacTheme::Case::grey, TarvikMacTheme::Case::dark}) {
        model->library.mutate([&](TarvikMacLibrary& library) { library.settings.theme = theme; });
        model->applyAppearance();
        // Lightness runs from 0 to 255, so 128 divides dark windows from light ones, and the
        // result must agree with the theme's own isDark().
        EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window).lightness() < 128,
                  model->library->settings.theme.isDark());
    }
    QGuiApplication::setPalette(original);
    // A scratch model keeps its library in a folder of its own, which is removed here.
    fs::remove_all(model->libraryURL->parent_path());
}

TEST_F(MacModelTest, SecretsLiveInTheKeyringAndChangesPendingAtTheEndAreWritten)
{
    const auto file = TarvikMacLibraryStore::url();
    {
        const auto model = makeModel();
        model->library.mutate([](TarvikMacLibrary& library) {
            library.settings.githubToken = "ghp_secret";
            library.settings.mediaKey = "media-secret";
            library.settings.displayName = "Ada";
        });
        // No flush: the model going away writes what is pending.
    }
    const std::string text = home.read(file);
    EXPECT_NE(text.find("Ada"), std::string::npos);
    // Both secret values set above contain this word, so one search covers the two of them.
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;

    // The file was just shown not to hold the secrets, so this second model must have taken them
    // from the secret store that SetUp installed and that outlives the first model.
    const auto model = makeModel();
    EXPECT_EQ(model->library->settings.githubToken, "ghp_secret");
    EXPECT_EQ(model->library->settings.mediaKey, "media-secret");
}
