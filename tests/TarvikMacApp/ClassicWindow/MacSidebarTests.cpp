/*
 * Checks the sidebar's search, folder editing, menus and ways to start a chat. Search is tested
 * first as plain functions from folders and a query to the matches, then through the text field
 * over a live library. The other tests drive rows and menus by id or text and read the result from
 * the model, whose library, open chat and composed draft are the state they share with the view. A
 * frame() is needed between a change in the model and a search for the views that it brings.
 */
#include "ClassicTesting.hpp"

#include "TarvikMacApp/ClassicWindow/MacSidebar.hpp"

using namespace tarvik::views;
namespace views = tarvik::views;

namespace classic_sidebar_tests {

// Flattens folders into one line each, such as "Work: Notes Plan" or "Empty:", so that one
// comparison covers which folders and chats are shown and in what order.
std::vector<std::string> names(const std::vector<TarvikMacFolder>& folders)
{
    std::vector<std::string> shown;
    for (const auto& folder : folders) {
        std::string line = folder.name + ":";
        for (const auto& chat : folder.chats)
            line += " " + chat.title;
        shown.push_back(line);
    }
    return shown;
}

} // namespace classic_sidebar_tests

class MacSidebarTest : public classic_testing::ClassicFixture {
protected:
    std::unique_ptr<TestHost> sidebar()
    {
        return std::make_unique<TestHost>(View(TarvikMacSidebar{model.get()}), Size{264, 800}, environment());
    }
    // Replaces the folders through mutate, which leaves the rest of the library as it is. Ids are
    // made by the caller, so a test that needs them reads them back from the library or keeps its
    // own copy.
    void file(std::vector<TarvikMacFolder> folders)
    {
        model->library.mutate([&](TarvikMacLibrary& library) { library.folders = std::move(folders); });
    }
};

// A folder whose name matches keeps all its chats. Otherwise only chats that match by title or
// repository path stay, and a folder left with none drops out.
TEST_F(MacSidebarTest, SearchKeepsMatchingFoldersWholeAndMatchingChatsWithCaseFoldingOfEveryScript)
{
    // "Plan" has no "alpha" in its title and can be found only through its path. The third folder
    // holds letters whose lower case is easy to get wrong: a dotted capital I, a capital sharp s
    // and a final sigma.
    const std::vector<TarvikMacFolder> folders{
        folder("Alpha Team", {chat("one"), chat("two")}),
        folder("Work",
               {chat("Notes"), chat("ALPHA launch"), chat("Plan", TarvikRunLocation::thisMac(), "/src/alphabet")}),
        folder("İstanbul", {chat("STRASSE ẞ"), chat("ΟΔΟΣ")}),
        folder("Empty"),
    };
    struct Case {
        const char* search;
        std::vector<std::string> shown;
    };
    // A blank search filters nothing, so even "Empty" stays. " alpha " is trimmed: it keeps "Alpha
    // Team" whole by its name, and in "Work" it keeps "ALPHA launch" by title and "Plan" by path
    // but drops "Notes".
    const Case cases[] = {
        {"", {"Alpha Team: one two", "Work: Notes ALPHA launch Plan", "İstanbul: STRASSE ẞ ΟΔΟΣ", "Empty:"}},
        {"   ", {"Alpha Team: one two", "Work: Notes ALPHA launch Plan", "İstanbul: STRASSE ẞ ΟΔΟΣ", "Empty:"}},
        {" alpha ", {"Alpha Team: one two", "Work: ALPHA launch Plan"}},
        {"alphabet", {"Work: Plan"}},
        {"\u0130STAN", {"\u0130stanbul: STRASSE \u1e9e \u039f\u0394\u039f\u03a3"}},
        {"\u00df", {"\u0130stanbul: STRASSE \u1e9e"}},
        {"\u03bf\u03b4\u03bf\u03c2", {"\u0130stanbul: \u039f\u0394\u039f\u03a3"}},
        {"\u039f\u0394\u039f\u03a3", {"\u0130stanbul: \u039f\u0394\u039f\u03a3"}},
        {"nothing", {}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(classic_sidebar_tests::names(TarvikMacSidebar::visibleFolders(folders, entry.search)), entry.shown)
            << "search \"" << entry.search << "\"";

    file(folders);
    const auto host = sidebar();
    host->find(views::kind("TextField")).tap();
    // Matching ignores the outer spaces, but the message quotes the search exactly as typed.
    host->type("  zebra ");
    EXPECT_TRUE(host->contains(views::text("Nothing matches “  zebra ”")));
    file({});
    host->frame();
    EXPECT_TRUE(host->contains(views::text("No chats yet"))) << "an empty library says so whatever is searched";
}

TEST_F(MacSidebarTest, ASearchTypedOnOrDeletedBackFindsWhatAFreshSearchFinds)
{
    const std::vector<TarvikMacFolder> folders{
        folder("Alpha Team", {chat("one"), chat("two")}),
        folder("Work",
               {chat("Notes"), chat("ALPHA launch"), chat("Plan", TarvikRunLocation::thisMac(), "/src/alphabet")}),
        folder("Greek", {chat("\u039f\u0394\u039f\u03a3"), chat("\u039f\u0394\u039f\u03a3\u0391")}),
    };
    // Matches are positions in the folder list and in each folder's chats, so they make sense only
    // against the same unchanged list that the index was built from. This turns them back into
    // folders for names().
    const auto shownFor = [&](const std::vector<TarvikMacSidebar::SearchIndex::Match>& matches) {
        std::vector<TarvikMacFolder> shown;
        for (const auto& match : matches) {
            // The chats start empty and are filled from the match alone, so a folder matched by
            // name must list every one of its chats itself.
            shown.push_back({folders[match.folder].id, folders[match.folder].name, {}, true});
            for (const std::size_t chat : match.chats)
                shown.back().chats.push_back(folders[match.folder].chats[chat]);
        }
        return classic_sidebar_tests::names(shown);
    };
    struct Step {
        std::string search;
        std::vector<std::string> shown;
    };
    // One index through a person's typing: on from a query, back to one, and on again where the
    // lower-cased query no longer begins with the last one (a final sigma turns medial). A query
    // never runs from one name into the next.
    const Step steps[] = {
        {"al", {"Alpha Team: one two", "Work: ALPHA launch Plan"}},
        {"alphab", {"Work: Plan"}},
        {"alpha", {"Alpha Team: one two", "Work: ALPHA launch Plan"}},
        {"alpha t", {"Alpha Team: one two"}},
        {"\u03bf\u03b4\u03bf", {"Greek: \u039f\u0394\u039f\u03a3 \u039f\u0394\u039f\u03a3\u0391"}},
        {"\u039f\u0394\u039f\u03a3", {"Greek: \u039f\u0394\u039f\u03a3"}},
        {"\u039f\u0394\u039f\u03a3\u0391", {"Greek: \u039f\u0394\u039f\u03a3\u0391"}},
        {"notes", {"Work: Notes"}},
        {std::string("o\0w", 3), {}},
    };
    // The index is built once and serves every step, so each search follows the one before it.
    const TarvikMacSidebar::SearchIndex index(folders);
    for (const auto& step : steps)
        EXPECT_EQ(shownFor(index.find(step.search)), step.shown) << "search \"" << step.search << "\"";
}

TEST_F(MacSidebarTest, ASearchAsTypedFollowsEveryChangeOfTheLibrary)
{
    file({folder("Work", {chat("Notes"), chat("Alpha launch")}), folder("Home", {chat("Garden")})});
    const auto host = sidebar();
    host->find(views::kind("TextField")).tap();
    // The query stays in the field for the rest of the test, and each later check sees the library
    // through it.
    host->type("alpha");
    EXPECT_TRUE(host->contains(views::text("Alpha launch")));
    EXPECT_FALSE(host->contains(views::text("Notes")));

    // A change in place and a whole new library are both searched at once, the count of the
    // chats shown in the folder's header with them.
    model->library.mutate([](TarvikMacLibrary& library) { library.folders[0].chats[0].title = "Alpha notes"; });
    host->frame();
    EXPECT_TRUE(host->contains(views::text("Alpha notes")));
    // Both chats of "Work" now contain "alpha", so its count is 2. "Home" is still hidden, as
    // "Garden" does not match.
    EXPECT_TRUE(host->contains(views::text("2")));
    // A copy is changed and assigned as a whole, which replaces the library's value where the step
    // above edited it in place.
    TarvikMacLibrary moved = model->library.peek();
    moved.folders[1].chats.push_back(chat("ALPHA garden"));
    model->library = std::move(moved);
    host->frame();
    EXPECT_TRUE(host->contains(views::text("ALPHA garden")));
    // "Home" comes back because of its new chat alone, and "Garden" beside it stays filtered out.
    EXPECT_TRUE(host->contains(views::text("HOME")));
    EXPECT_FALSE(host->contains(views::text("Garden")));
}

TEST_F(MacSidebarTest, FoldersAreRenamedInPlaceTrimmedAndNeverBlank)
{
    file({folder("Work", {chat("Notes")}), folder("Home")});
    // The folder is found by id throughout, since its name changes during the test.
    const tarvik::Uuid work = model->library.peek().folders[0].id;
    const auto host = sidebar();
    EXPECT_TRUE(host->contains(views::text("WORK"))) << "the label is the name in upper case";
    struct Case {
        const char* name;
        const char* typed;
        bool escape;
        const char* stored;
    };
    // The cases build on each other: the first stores "Clients", and the other two must leave that
    // name standing.
    const Case cases[] = {
        {"trimmed", "  Clients \t", false, "Clients"},
        {"blank keeps the name", "   ", false, "Clients"},
        {"escape keeps the name", "Other", true, "Clients"},
    };
    for (const auto& entry : cases) {
        // The header is looked up again for each case. The click lands 40 in from its leading edge
        // at mid height.
        const Rect header = host->find(views::id("folder." + work.string())).frame();
        host->secondaryClick({header.x + 40, header.midY()});
        host->find(views::text("Rename")).tap();
        // The rename field replaces nothing until a frame has passed, so it is looked for only
        // after this.
        host->frame();
        ASSERT_TRUE(host->contains(views::id("rename"))) << entry.name;
        host->find(views::id("rename")).tap();
        // The caret goes to the end so that deleting backwards empties the field. Twenty presses
        // are more than enough for "Work" or "Clients", the names it can hold here.
        host->press(Key::end);
        for (int index = 0; index < 20; ++index)
            host->press(Key::deleteBackward);
        host->type(entry.typed);
        // Return commits what was typed and Escape discards it. Either way the field must close,
        // even when a blank name is refused.
        host->press(entry.escape ? Key::escape : Key::returnKey);
        host->frame();
        EXPECT_FALSE(host->contains(views::id("rename"))) << entry.name;
        EXPECT_EQ(model->library.peek().folders[0].name, entry.stored) << entry.name;
    }
}

TEST_F(MacSidebarTest, ChatMenusMoveOpenAndDeleteAndFolderMenusRefuseWhatCannotBeDone)
{
    const TarvikMacChat notes = chat("Notes");
    file({folder("Work", {notes})});
    const auto host = sidebar();
    // The row's frame is read at each call, because rows move as folders are added and chats
    // change place.
    const auto openMenu = [&](const std::string& id) {
        const Rect row = host->find(views::id(id)).frame();
        host->secondaryClick({row.x + 40, row.midY()});
    };
    openMenu(notes.id.string());
    // The entry stays in the menu but is disabled when there is no other folder. The header shows
    // "WORK" in capitals, so the text "Work" could come only from a list of targets.
    EXPECT_FALSE(host->find(views::text("Move to")).isEnabled());
    EXPECT_FALSE(host->contains(views::text("Work"))) << "one folder: nowhere to move";
    // Closes the menu, so that its entries are not found when the next one is searched.
    host->press(Key::escape);

    // The second new folder finds "Projects" taken and gets a number.
    model->newFolder();
    model->newFolder();
    host->frame();
    // This is a copy taken before the move. Its ids stay good for finding rows later, but its
    // chats do not follow the changes below.
    const auto folders = model->library.peek().folders;
    EXPECT_EQ(folders[1].name, "Projects");
    EXPECT_EQ(folders[2].name, "Projects 2");
    openMenu("folder." + folders[0].id.string());
    EXPECT_FALSE(host->find(views::text("Delete folder")).isEnabled()) << "a folder with chats stays";
    host->press(Key::escape);

    openMenu(notes.id.string());
    EXPECT_TRUE(host->contains(views::text("Projects")));
    EXPECT_FALSE(host->contains(views::text("Work"))) << "a chat is never offered its own folder";
    host->find(views::text("Projects 2")).tap();
    EXPECT_EQ(model->library.peek().folders[2].chats.front().id, notes.id);

    // The move is already in the library, and the frame draws the row in its new folder before it
    // is tapped.
    host->frame();
    host->find(views::text("Notes")).tap();
    EXPECT_EQ(model->openChatID.peek(), notes.id);
    openMenu(notes.id.string());
    host->find(views::text("Delete chat")).tap();
    EXPECT_FALSE(model->library.peek().chat(notes.id));
    EXPECT_FALSE(model->openChatID.peek()) << "deleting the open chat leaves none open";

    // "Work" refused deletion while it held the chat. Now that the chat has moved out, the same
    // entry works, and three folders become two.
    openMenu("folder." + folders[0].id.string());
    host->find(views::text("Delete folder")).tap();
    EXPECT_EQ(model->library.peek().folders.size(), 2u) << "an empty folder goes at once";
}

TEST_F(MacSidebarTest, NewChatsStartInTheFirstFolderOrTheOneAskedAndTheRowsShowWhereTheyRun)
{
    // "Home" starts collapsed, so that a single click on its header below must leave it expanded.
    file({folder("Work", {chat("Here"), chat("Away", TarvikRunLocation::cloud()),
                          chat("There", TarvikRunLocation::server("box"))}),
          folder("Home", {}, false)});
    const auto host = sidebar();
    EXPECT_TRUE(host->contains(views::text("Your profile")));
    // Command-N names no folder, so the draft falls to the first one.
    host->press("n", {.command = true});
    ASSERT_TRUE(model->composing.peek());
    EXPECT_EQ(model->composing.peek()->folderID, model->library.peek().folders[0].id);
    // Clears the first draft, so that the check after "New chat here" cannot pass on what was left
    // behind.
    model->composing = std::nullopt;

    const tarvik::Uuid home = model->library.peek().folders[1].id;
    const Rect header = host->find(views::id("folder." + home.string())).frame();
    host->secondaryClick({header.x + 40, header.midY()});
    host->find(views::text("New chat here")).tap();
    ASSERT_TRUE(model->composing.peek());
    EXPECT_EQ(model->composing.peek()->folderID, home);

    // A click on a header flips its folder; the profile row opens the settings.
    host->find(views::id("folder." + home.string())).tap();
    EXPECT_TRUE(model->library.peek().folders[1].isExpanded);
    host->find(views::id("profile")).tap();
    EXPECT_TRUE(model->showsSettings.peek());
}
