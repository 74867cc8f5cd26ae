/*
 * Exercises the project panes against an owner that holds the project, the editing flag and the
 * draft as tracked values and counts requests to add files. The panes receive bindings to those
 * values, so a tap changes the owner and the change shows up on the same host. Tables of cases
 * cover the instructions card with its editor, and the list of files with its upload tile. The
 * last test lays out the empty project body from plain texts and checks which parts appear and
 * where.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Dialog/ProjectPanes.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {

namespace {

TarvikProject projectPanesProject(std::string summary, std::vector<TarvikProjectFile> files = {})
{
    return TarvikProject(tarvik::Uuid::random(), "Habits", TarvikProjectKind::app, std::move(summary), std::nullopt,
                         std::move(files), "today", false);
}

// The screen's side of the panes: the shared project, the sheet flag and the draft, and the adds
// it was told of.
struct ProjectPanesOwner {
    // Starts out empty, which the tests use as the case of no project.
    views::Tracked<std::optional<TarvikProject>> project;
    views::Tracked<bool> editing{false};
    views::Tracked<std::string> draft;
    // A plain counter, since nothing on screen depends on it.
    int adds = 0;

    // Each call makes new panes over the same owner, so no state is lost between them. The
    // bindings and the add callback refer to this owner, which must therefore outlive the host.
    TarvikProjectPanes panes()
    {
        return {views::Binding<std::optional<TarvikProject>>(project), views::Binding<bool>(editing),
                views::Binding<std::string>(draft), [this] { ++adds; }};
    }
};

// The library pane, the editor shown beside it while the flag is up.
struct ProjectPanesView {
    ProjectPanesOwner* owner;
    views::View body(views::ViewContext& context) const
    {
        const TarvikProjectPanes panes = owner->panes();
        std::vector<views::View> shown{panes.libraryContent(context)};
        // Reading the flag inside body is what brings the editor in and out when a tap or a button
        // changes it. The editor joins the same stack instead of a real sheet, so one host can
        // find both.
        if (owner->editing.get())
            shown.push_back(panes.instructionsEditor(context));
        return views::VStack({.spacing = 0}, shown);
    }
};

} // namespace

TEST(TarvikProjectPanes, TheInstructionsCardShowsTheTrimmedSummaryAndEditsItAsStored)
{
    const std::string empty = TarvikL10n::s("project.instructions.empty");
    struct Case {
        const char* name;
        std::optional<std::string> summary; // none: no project
        std::string shown;
        std::string draft; // put into the editor by a tap on the card
        std::string typed; // then appended in the editor
        bool save;         // Save, else Cancel
        std::optional<std::string> stored;
    };
    // Trimming happens on showing and on saving, but not on opening the editor. For "  Be brief\n"
    // the card shows "Be brief", the draft receives the raw text with its spaces and line break,
    // and Save stores "Be brief" even though nothing was typed. Line breaks between words are
    // kept.
    const Case cases[] = {
        {"only spaces and line breaks", " \n \n", empty, " \n \n", "", true, ""},
        {"spaces before and a line break after, saved unchanged", "  Be brief\n", "Be brief", "  Be brief\n", "", true,
         "Be brief"},
        {"inner line breaks stay", "One\n\nTwo ", "One\n\nTwo", "One\n\nTwo ", "", true, "One\n\nTwo"},
        {"cancel after editing keeps the summary", "Be brief", "Be brief", "Be brief", " and kind", false, "Be brief"},
        {"no project: the empty text, an empty draft, Save only closes", std::nullopt, empty, "", "x", true,
         std::nullopt},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ProjectPanesOwner owner;
        // Without a summary the owner keeps its empty project.
        if (entry.summary)
            owner.project = projectPanesProject(*entry.summary);
        views::TestHost host(ProjectPanesView{&owner}, {390, 800});
        EXPECT_TRUE(host.contains(views::text(entry.shown)));
        // The editor is not built yet, so this text can only be the one on the card.
        host.find(views::text(entry.shown)).tap();
        EXPECT_TRUE(owner.editing.get());
        EXPECT_EQ(owner.draft.get(), entry.draft);
        host.find(views::kind("TextEditor")).tap();
        // Moves the caret to the end first, so that the typed text is appended: the cancelled case
        // turns the draft into "Be brief and kind" before it is dropped.
        host.press(views::Key::end);
        host.type(entry.typed);
        host.find(views::text(TarvikL10n::s(entry.save ? "common.save" : "common.cancel"))).tap();
        EXPECT_FALSE(owner.editing.get());
        // Cases with a stored value also have a project, so the dereference holds; the other case
        // checks that Save did not create one.
        if (entry.stored)
            EXPECT_EQ(owner.project.get()->summary, *entry.stored);
        else
            EXPECT_FALSE(owner.project.get());
    }
}

TEST(TarvikProjectPanes, SavingAnEmptyDraftStoresAnEmptySummaryIntoTheProjectCurrentAtTheTap)
{
    ProjectPanesOwner owner;
    owner.project = projectPanesProject("Old words");
    views::TestHost host(ProjectPanesView{&owner}, {390, 800});
    host.find(views::text("Old words")).tap();
    // Sets the draft straight through the owner, in place of deleting the text in the editor.
    owner.draft = "";
    // The owner renames the project while the sheet is open: Save writes into that value.
    auto renamed = *owner.project.get();
    // Changes a copy and sets it back whole, so the tracked value itself is replaced.
    renamed.name = "Renamed";
    owner.project = renamed;
    host.find(views::text(TarvikL10n::s("common.save"))).tap();
    EXPECT_EQ(owner.project.get()->summary, "");
    // Had Save written back the project as it was when the editor opened, the name would be
    // "Habits" again.
    EXPECT_EQ(owner.project.get()->name, "Renamed");
    EXPECT_TRUE(host.contains(views::text(TarvikL10n::s("project.instructions.empty"))));
}

TEST(TarvikProjectPanes, TheFilesCardListsFilesOrOffersTheUploadTile)
{
    // Two files are given this one id, to show that removal goes by id and not by row.
    const tarvik::Uuid shared = tarvik::Uuid::random();
    const TarvikProjectFile notes{tarvik::Uuid::random(), "notes.txt", "doc.text"};
    const TarvikProjectFile first{shared, "a.txt", "doc.text"};
    const TarvikProjectFile second{shared, "b.txt", "doc.text"};
    const std::string upload = TarvikL10n::s("project.files.upload");
    struct Case {
        const char* name;
        std::optional<std::vector<TarvikProjectFile>> files; // none: no project
        std::string removeRow;                               // the row whose remove button is tapped
        std::vector<std::string> rowsAfter;
    };
    // In the second case, tapping the button of b.txt also takes a.txt away, leaving notes.txt
    // alone out of three. The last two cases list nothing, so their row to remove is left blank.
    const Case cases[] = {
        {"the last file removed: the upload tile appears", std::vector{notes}, "notes.txt", {}},
        {"two files sharing an id: removing either removes both",
         std::vector{notes, first, second},
         "b.txt",
         {"notes.txt"}},
        {"no files", std::vector<TarvikProjectFile>{}, "", {}},
        {"no project", std::nullopt, "", {}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ProjectPanesOwner owner;
        if (entry.files)
            owner.project = projectPanesProject("", *entry.files);
        views::TestHost host(ProjectPanesView{&owner}, {390, 800});
        // A missing project and a project with an empty list must look the same: no rows, and the
        // upload tile in their place.
        const bool listed = entry.files && !entry.files->empty();
        EXPECT_EQ(host.contains(views::text(upload)), !listed);
        if (listed) {
            // In list order, one row each.
            double above = -1;
            for (const auto& file : *entry.files) {
                // Starting from -1 allows the first row to sit at 0; after that each row must be
                // strictly lower than the one before.
                const double y = host.find(views::text(file.name)).frame().y;
                EXPECT_GT(y, above) << file.name;
                above = y;
            }
            const views::Rect row = host.find(views::text(entry.removeRow)).frame();
            // The button is tapped by position: 390 - 16 - 22 = 352 across, level with the middle
            // of the named file's text.
            host.tap({390 - 16 - 22, row.y + row.height / 2});
            std::vector<std::string> after;
            // Reads the names from the owner's project, not the screen, so the removal must have
            // gone through the binding.
            for (const auto& file : owner.project.get()->files)
                after.push_back(file.name);
            EXPECT_EQ(after, entry.rowsAfter);
            // Removing the only file must swap the list for the tile at once, while the case with
            // notes.txt left must still have none.
            EXPECT_EQ(host.contains(views::text(upload)), entry.rowsAfter.empty());
        }
        // The add button is there in every case; the upload tile reports as it does.
        host.find(views::label(TarvikL10n::s("project.files.add"))).tap();
        // The owner is new for each case, so the count starts from 0.
        EXPECT_EQ(owner.adds, 1);
        // True for three of the four cases; where notes.txt remains there is no tile and the count
        // stays at 1.
        if (host.contains(views::text(upload))) {
            host.find(views::text(upload)).tap();
            EXPECT_EQ(owner.adds, 2);
        }
    }
}

TEST(TarvikProjectPanes, TheEmptyBodyShowsTheLibraryOnlyWithAProjectAndTheLibraryChosen)
{
    struct Case {
        const char* name;
        bool hasProject;
        bool libraryChosen;
        bool headerShown;
        bool libraryShown;
    };
    // The first case shows that choosing the library has no effect without a project: the header,
    // switcher and library all stay away.
    const Case cases[] = {
        {"no project, the library chosen: the prompt and composer only", false, true, false, false},
        {"a project on the chat pane", true, false, true, false},
        {"a project on the library pane: no composer", true, true, true, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each part is a text with its own word, so whether it is present and where it sits can be
        // read by looking for that word. No owner is needed here.
        views::TestHost host(TarvikProjectPanes::emptyProjectBody(
                                 entry.hasProject, entry.libraryChosen, views::Text("header"), views::Text("switcher"),
                                 views::Text("library"), views::Text("prompt"), views::Text("composer")),
                             {390, 800});
        EXPECT_EQ(host.contains(views::text("header")), entry.headerShown);
        EXPECT_EQ(host.contains(views::text("switcher")), entry.headerShown);
        EXPECT_EQ(host.contains(views::text("library")), entry.libraryShown);
        EXPECT_EQ(host.contains(views::text("prompt")), !entry.libraryShown);
        EXPECT_EQ(host.contains(views::text("composer")), !entry.libraryShown);
        if (entry.libraryShown) {
            EXPECT_TRUE(host.contains(views::kind("ScrollView")));
        } else {
            // The prompt centred between the header area and the composer, which sits 12 above the bottom.
            const views::Rect composer = host.find(views::text("composer")).frame();
            // The composer's lower edge belongs at 788 of the 800 points.
            EXPECT_NEAR(composer.maxY(), 800 - 12, 0.5);
            const views::Rect prompt = host.find(views::text("prompt")).frame();
            // The free space begins 12 below the switcher when the header is shown, and at the top
            // of the screen otherwise.
            const double top = entry.headerShown ? host.find(views::text("switcher")).frame().maxY() + 12 : 0;
            // Compares the gap above the prompt with the one below. With no header, a composer
            // starting at 760 and a prompt 20 high, both would be 370.
            EXPECT_NEAR(prompt.y - top, composer.y - prompt.maxY(), 1);
        }
    }
}

} // namespace tarvik::testing
