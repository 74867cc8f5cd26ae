/*
 * Checks the new chat sheet at two levels. Its static rules (may it start, what does it hand on,
 * what does a chosen folder change) run on plain drafts without a host, while the other tests tap
 * and type through the whole sheet. The sheet reports only through its two callbacks, which the
 * fixture turns into a list of created drafts and a count of cancels. The last test writes images
 * in both themes.
 */
#include "ClassicTesting.hpp"

#include "TarvikMacApp/ClassicWindow/MacNewChatSheet.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikViews/PixelTesting.hpp"

using namespace tarvik::views;
namespace views = tarvik::views;

class MacNewChatSheetTest : public classic_testing::ClassicFixture {
protected:
    // Both callbacks write into the fixture, so results stay readable after the tap. Neither
    // closes the sheet: the host remains usable after Start or Cancel, and one test can go through
    // both.
    std::unique_ptr<TestHost> sheet(TarvikMacDraft draft, std::vector<TarvikMacFolder> folders,
                                    TarvikMacSettings settings = {})
    {
        return std::make_unique<TestHost>(
            View(TarvikMacNewChatSheet{.draft = std::move(draft),
                                       .folders = std::move(folders),
                                       .settings = settings,
                                       .onCreate = [this](const TarvikMacDraft& made) { created.push_back(made); },
                                       .onCancel = [this] { ++cancels; }}),
            Size{480, 570}, environment());
    }
    // A random id tells drafts apart, and the other fields keep their defaults for the test to
    // fill in.
    static TarvikMacDraft draft()
    {
        TarvikMacDraft made;
        made.id = tarvik::Uuid::random();
        return made;
    }

    // Tests assert the size before they read an entry, which also catches a Start that reports
    // twice.
    std::vector<TarvikMacDraft> created;
    int cancels = 0;
};

// The rules are static functions of a draft and the typed host, so this test needs no model and no
// fixture.
TEST(MacNewChatSheetRules, StartNeedsAHostOnlyForAServerAndKeepsItAsTyped)
{
    struct Case {
        const char* name;
        TarvikRunLocation run;
        const char* host;
        bool canStart;
        // Left empty in rows that cannot start, where it is not compared.
        TarvikRunLocation handed;
    };
    // For a server the typed host decides and not the one in the draft: server("old") with " \t "
    // cannot start. Only spaces and tabs count as blank, so "\n" is a host. Trimming serves the
    // check alone, and "  ada@box  " is handed on with its spaces.
    const Case cases[] = {
        {"this computer", TarvikRunLocation::thisMac(), "", true, TarvikRunLocation::thisMac()},
        {"cloud ignores the host", TarvikRunLocation::cloud(), "x", true, TarvikRunLocation::cloud()},
        {"server without a host", TarvikRunLocation::server(""), "", false, {}},
        {"server with spaces and tabs only", TarvikRunLocation::server("old"), " \t ", false, {}},
        {"a line break is not trimmed", TarvikRunLocation::server(""), "\n", true, TarvikRunLocation::server("\n")},
        {"host kept as typed", TarvikRunLocation::server(""), "  ada@box  ", true,
         TarvikRunLocation::server("  ada@box  ")},
    };
    for (const auto& entry : cases) {
        TarvikMacDraft made;
        made.run = entry.run;
        EXPECT_EQ(TarvikMacNewChatSheet::canStart(made, entry.host), entry.canStart) << entry.name;
        // started() is asked only for drafts that canStart() accepts.
        if (entry.canStart) {
            EXPECT_EQ(TarvikMacNewChatSheet::started(made, entry.host).run, entry.handed) << entry.name;
        }
    }
}

TEST_F(MacNewChatSheetTest, ChoosingAFolderNamesABlankChatAndReplacesTheRepository)
{
    struct Case {
        const char* name;
        const char* title;
        std::optional<std::string> remote;
        // Nullopt is a cancelled panel.
        std::optional<std::vector<std::string>> answer;
        const char* titleAfter;
        std::optional<std::string> repoAfter;
        std::optional<std::string> remoteAfter;
    };
    // The name comes from the last part of the path, so "/src/atlas" gives "atlas", and it is used
    // only where the title is blank. A local folder and a remote exclude each other after a
    // choice: "ada/site" is cleared once a path is set.
    const Case cases[] = {
        {"blank title takes the folder's name", " \t", std::nullopt, std::vector<std::string>{"/src/atlas"}, "atlas",
         "/src/atlas", std::nullopt},
        {"typed title stays", "My plan", std::nullopt, std::vector<std::string>{"/src/atlas"}, "My plan", "/src/atlas",
         std::nullopt},
        {"a repository is replaced", "", "ada/site", std::vector<std::string>{"/src/atlas"}, "atlas", "/src/atlas",
         std::nullopt},
        {"cancelled: nothing changes", "", "ada/site", std::nullopt, "", std::nullopt, "ada/site"},
    };
    for (const auto& entry : cases) {
        // Each case gets its own draft, so nothing carries over. The binding writes through to
        // this value, which is then read back.
        Tracked<TarvikMacDraft> held{draft()};
        held.mutate([&](TarvikMacDraft& made) {
            made.title = entry.title;
            made.remote = entry.remote;
        });
        panelAnswer = entry.answer;
        TarvikMacNewChatSheet::chooseFolder(Binding<TarvikMacDraft>(held), environment().get<OpenPanelKey>());
        EXPECT_EQ(held.peek().title, entry.titleAfter) << entry.name;
        EXPECT_EQ(held.peek().repoPath, entry.repoAfter) << entry.name;
        EXPECT_EQ(held.peek().remote, entry.remoteAfter) << entry.name;
    }
    // The list holds the requests of all the cases, and the first stands for them. The assertion
    // guards the index.
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked[0].canChooseDirectories);
    EXPECT_FALSE(asked[0].canChooseFiles);
    EXPECT_FALSE(asked[0].allowsMultipleSelection);
    EXPECT_EQ(asked[0].prompt, "Choose");
}

TEST_F(MacNewChatSheetTest, TheServerRowAsksForAHostAndStartHandsItOnAsTyped)
{
    const TarvikMacFolder work = folder("Work");
    const TarvikMacFolder home = folder("Home");
    TarvikMacDraft composed = draft();
    // The draft starts in Work, so the tap on Home below has a choice to replace.
    composed.folderID = work.id;
    const auto host = sheet(composed, {work, home});
    host->find(views::text("Home")).tap();
    host->find(views::text("A server")).tap();
    // The host field is added by the choice of a server, so a frame has to pass before it can be
    // found.
    host->frame();
    ASSERT_TRUE(host->contains(views::id("serverHost")));
    EXPECT_FALSE(host->find(views::text("Start")).isEnabled());
    // The host field is the last text field of the sheet while a server is chosen.
    host->findAll(views::kind("TextField")).back().tap();
    host->type(" ada@box ");
    host->frame();
    ASSERT_TRUE(host->find(views::text("Start")).isEnabled());
    host->find(views::text("Start")).tap();
    ASSERT_EQ(created.size(), 1u);
    // The sheet edits the draft it was given: the id survives, while the folder and the run
    // location follow the taps.
    EXPECT_EQ(created[0].id, composed.id);
    EXPECT_EQ(created[0].folderID, home.id);
    EXPECT_EQ(created[0].run, TarvikRunLocation::server(" ada@box "));

    // Back to this computer: the field goes, Start works, the host is kept for the server.
    host->find(views::text(TarvikRunLocation::thisMac().title())).tap();
    host->frame();
    EXPECT_FALSE(host->contains(views::id("serverHost")));
    host->find(views::text("Cancel")).tap();
    EXPECT_EQ(cancels, 1);
    // Escape is pressed with a text field in focus, so the field must let the key through to the
    // sheet. The count goes from 1 to 2, as both ways out use the same callback.
    host->findAll(views::kind("TextField")).front().tap();
    host->press(Key::escape);
    EXPECT_EQ(cancels, 2);
}

TEST_F(MacNewChatSheetTest, EmptyFoldersAProjectRowAndTheModelChips)
{
    TarvikMacDraft composed = draft();
    // With both set, the row shows the local folder and hides the remote. The first Clear removes
    // only the path, which brings "ada/site" into view, and the second removes that too and leaves
    // the prompt to choose.
    composed.repoPath = "/src/atlas";
    composed.remote = "ada/site";
    TarvikMacSettings settings;
    // A settings name that the catalogue lacks must not keep the sheet from opening or a chip from
    // being picked.
    settings.modelName = "Not in the catalogue";
    const auto host = sheet(composed, {}, settings);
    EXPECT_TRUE(host->contains(views::text("ViruviRedaro will make one called Projects.")));
    EXPECT_TRUE(host->contains(views::text("atlas")));
    EXPECT_FALSE(host->contains(views::text("GitHub")));
    host->find(views::label("Clear")).tap();
    host->frame();
    EXPECT_TRUE(host->contains(views::text("ada/site")));
    EXPECT_TRUE(host->contains(views::text("GitHub")));
    host->find(views::label("Clear")).tap();
    host->frame();
    EXPECT_TRUE(host->contains(views::text("Choose a folder…")));

    const std::string second = TarvikModel::sample().at(1).name;
    // The sheet is 570 high, and the chip has to end at 500 or above before it is tapped. The
    // limit of 20 steps ends the loop if scrolling stops moving the content.
    for (int step = 0; step < 20 && host->find(views::text(second)).frame().maxY() > 500; ++step) {
        host->scroll({240, 300}, 0, 200);
        host->frame();
    }
    host->find(views::text(second)).tap();
    host->find(views::text("Start")).tap();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].model, second);
    EXPECT_EQ(created[0].folderID, std::nullopt) << "the folder comes back as it came";
}

TEST_F(MacNewChatSheetTest, RendersForALook)
{
    const TarvikMacFolder work = folder("Work");
    TarvikMacDraft composed = draft();
    composed.folderID = work.id;
    // An empty server host brings the host field into the picture and leaves it unfilled.
    composed.run = TarvikRunLocation::server("");
    for (const auto theme : {TarvikMacTheme::Case::light, TarvikMacTheme::Case::dark}) {
        TarvikMacSettings settings;
        settings.theme = theme;
        const auto host = sheet(composed, {work, folder("Home"), folder("Clients")}, settings);
        const std::string name = theme == TarvikMacTheme::Case::dark ? "dark" : "light";
        tarvik::testing::writeRender(*host, "classic-new-chat-" + name);
        tarvik::testing::expectTextsDrawn(*host, {"New chat", "Work", "A server"});
        // A second sheet without folders gives the empty look. It is only written out, with no
        // check on its texts.
        const auto empty = sheet(draft(), {}, settings);
        tarvik::testing::writeRender(*empty, "classic-new-chat-empty-" + name);
    }
}
