/*
 * A document's parts are shown as a tree of folders, and a code sheet puts that tree beside the
 * project's source files. The tests go from the inside out: first the plain nodes built from a
 * document, then the tree view that draws them and reports taps, and last the sheet that owns the
 * selection and offers download and build. One sample document runs through nearly all of them.
 * The tree view is told its selection from outside, whereas the sheet remembers the part that was
 * tapped, and the tests hold the two to that difference.
 */
#include "../../TarvikViews/PixelTesting.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikUI/Sharing/DocumentFileTree.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace documentFileTreeTests {

using namespace tarvik::views;
using Ref = TarvikDocumentRef;

// The state entries are given as b, A, a, out of order on purpose, so that the expected A, a, b
// can only come from sorting. Without withState the document has no initial state, and its tree
// then has no state folder.
TarvikAppDocument outlined(bool withState = true)
{
    TarvikAppDocument document;
    document.name = "Habits";
    // The content of a screen doesn't matter here, so each gets the same single text; only the id
    // and the title differ.
    const auto screen = [](const char* id, const char* title) {
        return TarvikScreenDoc(id, title, TarvikElement::Text{TarvikSource::literal("x"), TarvikElement::Style::body});
    };
    // Screens keep their order although their titles would sort otherwise.
    document.screens = {screen("today", "Today"), screen("add", "Add habit")};
    document.collections = {TarvikCollectionDoc{"habits", {{"title", "text"}}, std::nullopt, false, std::nullopt}};
    if (withState)
        document.initialState = {
            {"b", TarvikValue::flag(true)}, {"A", TarvikValue::number(1)}, {"a", TarvikValue::text("x")}};
    return document;
}

// The tree as text, one node a line, indented by depth: "id name image", "*" when highlighted.
std::string outline(const std::vector<TarvikFileTreeNode>& nodes, int depth = 0)
{
    std::string text;
    for (const auto& node : nodes) {
        text += std::string(depth * 2, ' ') + node.id + " " + node.name + " " + node.systemImage +
                (node.highlighted ? " *" : "") + "\n";
        // Each level adds two spaces, so a screen, which lies at depth 2 below the root and its
        // folder, prints as "    screen:today Today doc.text".
        text += outline(node.children, depth + 1);
    }
    return text;
}

TEST(DocumentStructureTree, TheOutlineHasScreensCollectionsStateAndChecksWithTheFocusHighlighted)
{
    // A document without a name prints as "root.  app": the id ends at the dot, and the empty name
    // leaves two spaces before the image. The folders for screens and collections are there even
    // when they have nothing to hold.
    TarvikAppDocument bare;
    const struct {
        TarvikAppDocument document;
        std::optional<Ref> focus;
        const char* outline;
    } cases[] = {
        {bare, std::nullopt,
         "root.  app\n  folder.screens Screens folder\n  folder.collections Collections folder\n"
         "  check Checks checkmark.seal\n"},
        {outlined(), Ref::state("A"),
         "root.Habits Habits app\n  folder.screens Screens folder\n    screen:today Today doc.text\n"
         "    screen:add Add habit doc.text\n  folder.collections Collections folder\n"
         "    collection:habits habits cylinder\n  folder.state State folder\n    state:A A textformat *\n"
         "    state:a a textformat\n    state:b b textformat\n  check Checks checkmark.seal\n"},
        {outlined(false), Ref::check(),
         "root.Habits Habits app\n  folder.screens Screens folder\n    screen:today Today doc.text\n"
         "    screen:add Add habit doc.text\n  folder.collections Collections folder\n"
         "    collection:habits habits cylinder\n  check Checks checkmark.seal *\n"},
        // A focus the document does not hold, or that differs in case, highlights nothing.
        {outlined(false), Ref::screen("Today"),
         "root.Habits Habits app\n  folder.screens Screens folder\n    screen:today Today doc.text\n"
         "    screen:add Add habit doc.text\n  folder.collections Collections folder\n"
         "    collection:habits habits cylinder\n  check Checks checkmark.seal\n"},
    };
    // Comparing the whole outline as one text checks ids, names, images, order, depth and
    // highlight together, so a change to any of them shows up here.
    for (const auto& c : cases)
        EXPECT_EQ(outline(TarvikFileTreeNode::tree(c.document, c.focus)), c.outline);
    const auto tree = TarvikFileTreeNode::tree(outlined(), std::nullopt);
    // The path leads from the root to its first folder, the screens, and on to the second screen.
    // That node refers back to its part of the document.
    EXPECT_EQ(tree[0].children[0].children[1].ref(), Ref::screen("add"));
    // A folder stands for no part of the document, so it has no reference to report.
    EXPECT_EQ(tree[0].children[0].ref(), std::nullopt);
}

TEST(DocumentFileTreeView, FoldersStartOpenAndToggleWhilePressedPartsAreReportedNotSelected)
{
    std::vector<Ref> reported;
    // The selection is an argument of the view. A tap reports a part through the callback, and the
    // view draws that part selected only if the caller passes it back in.
    const auto view = [&reported](std::optional<Ref> focus, std::optional<Ref> selected) {
        return View(TarvikDocumentFileTreeView(outlined(), std::move(focus), std::move(selected),
                                               [&reported](const Ref& part) { reported.push_back(part); }));
    };
    TestHost host(view(Ref::screen("today"), Ref::collection("habits")), {390, 900});
    for (const char* shown : {"Today", "Add habit", "habits", "A", "a", "b", "Checks"})
        EXPECT_TRUE(host.contains(text(shown))) << shown;
    // A folder tells its state through its accessibility value, so the test can read open or
    // closed without looking at the drawing.
    EXPECT_EQ(host.find(label("Screens")).accessibility().value, "Open");

    // Both the focus and the selected part are drawn selected.
    const auto isSelected = [&host](const char* name) {
        const auto traits = host.find(label(name)).accessibility().traits;
        return std::ranges::find(traits, AccessibilityTrait::isSelected) != traits.end();
    };
    EXPECT_TRUE(isSelected("Today"));
    EXPECT_TRUE(isSelected("habits"));
    EXPECT_FALSE(isSelected("Add habit"));
    // A part's value is its folder and its id, "screens/add", not the title that is shown.
    EXPECT_EQ(host.find(label("Add habit")).accessibility().value, "screens/add");

    host.find(label("Add habit")).tap();
    host.find(label("Today")).tap();
    // "Today" is already highlighted as the focus, yet tapping it is reported like any other tap.
    EXPECT_EQ(reported, (std::vector<Ref>{Ref::screen("add"), Ref::screen("today")}));
    // The tap was reported above, but nobody handed the view a new selection, so the row stays
    // unselected.
    EXPECT_FALSE(isSelected("Add habit"));

    host.find(label("Screens")).tap();
    // Closing a folder may be animated, so a second passes before the test asks whether its rows
    // are gone.
    host.advance(1);
    EXPECT_FALSE(host.contains(text("Add habit")));
    EXPECT_EQ(host.find(label("Screens")).accessibility().value, "Closed");
    host.find(label("Screens")).tap();
    host.advance(1);
    EXPECT_TRUE(host.contains(text("Add habit")));
}

TEST(CodeSheet, ShowsTheProjectOrTheEmptyCardAndOffersBuildingOnlyWhereTheStackRuns)
{
    // Declared first, the home is destroyed last, after the sheets that are shown while it exists.
    const tarvik::testing::TarvikHome home;
    struct Counts {
        int close = 0, download = 0, build = 0;
        std::vector<Ref> selected;
    };
    // The callbacks keep a reference to the caller's counts, so the counts have to be declared
    // before the host and live longer than it.
    const auto sheet = [](TarvikAppDocument document, TarvikPlatform platform, Counts& counts) {
        return View(TarvikCodeSheet{std::move(document), platform, Ref::screen("today"), [&counts] { ++counts.close; },
                                    [&counts](const Ref& part) { counts.selected.push_back(part); },
                                    [&counts] { ++counts.download; }, [&counts] { ++counts.build; }});
    };
    {
        Counts counts;
        // The sample has no source files, so the sheet counts 0 of them and shows the empty card.
        // Android offers the download but no build on a device; the parts of the document are
        // listed all the same.
        TestHost host(sheet(outlined(), TarvikPlatform::android, counts), {390, 844});
        EXPECT_TRUE(host.contains(text("Jetpack Compose · 0 files")));
        EXPECT_TRUE(host.contains(id("code.empty")));
        EXPECT_TRUE(host.contains(text("Download project")));
        EXPECT_FALSE(host.contains(text("Build on device")));
        EXPECT_TRUE(host.contains(text("Add habit")));
        host.find(text("Download project")).tap();
        host.find(text("Download project")).tap();
        // The second tap counts too, so the button stays usable after a download was asked for.
        EXPECT_EQ(counts.download, 2);
        host.find(label("Close")).tap();
        EXPECT_EQ(counts.close, 1);
    }
    // A new set of counts starts the second part from zero; the first host and its counts are
    // already gone with their block.
    Counts counts;
    TarvikAppDocument document = outlined();
    // Two files give "2 files" in the header and remove the empty card, and iOS brings the button
    // for building.
    document.sources = std::vector<TarvikSourceFile>{TarvikSourceFile("Sources/App/App.swift", "import SwiftUI\n"),
                                                     TarvikSourceFile("README.md", "# Habits\n")};
    TestHost host(sheet(document, TarvikPlatform::ios, counts), {390, 844});
    EXPECT_TRUE(host.contains(text("SwiftUI · 2 files")));
    EXPECT_FALSE(host.contains(id("code.empty")));
    host.find(text("Build on device")).tap();
    EXPECT_EQ(counts.build, 1);

    // A chosen part becomes the selection and is reported; the focus stays highlighted.
    host.find(label("habits")).tap();
    // Unlike the tree view alone, the sheet both reports the part and keeps it as its selection,
    // which the check below confirms without a new sheet being made.
    EXPECT_EQ(counts.selected, std::vector<Ref>{Ref::collection("habits")});
    const auto isSelected = [&host](const char* name) {
        const auto traits = host.find(label(name)).accessibility().traits;
        return std::ranges::find(traits, AccessibilityTrait::isSelected) != traits.end();
    };
    EXPECT_TRUE(isSelected("habits"));
    EXPECT_TRUE(isSelected("Today"));

    // A file opens in the code view; going back shows the sheet again with the selection kept.
    host.find(label("App.swift")).tap();
    host.advance(1);
    EXPECT_TRUE(host.contains(textContaining("import SwiftUI")));
    // The code view takes the place of the sheet's content, so the download button must be gone
    // while a file is open.
    EXPECT_FALSE(host.contains(text("Download project")));
    host.find(label("Back")).tap();
    host.advance(1);
    EXPECT_TRUE(host.contains(text("Download project")));
    // The selection was made before the file was opened, so this would fail if going back rebuilt
    // the sheet from its first state.
    EXPECT_TRUE(isSelected("habits"));
}

TEST(CodeSheet, RendersForALookInLightAndDark)
{
    const tarvik::testing::TarvikHome home;
    TarvikAppDocument withFiles = outlined();
    // The paths cover two files at the top level and two at different depths under Sources, so the
    // picture shows nested folders beside plain files.
    withFiles.sources = std::vector<TarvikSourceFile>{
        TarvikSourceFile("Sources/App/App.swift", "import SwiftUI\n"),
        TarvikSourceFile("Sources/App/Views/TodayView.swift", "struct TodayView {}\n"),
        TarvikSourceFile("Package.swift", "// swift-tools-version: 5.9\n"),
        TarvikSourceFile("README.md", "# Habits\n")};
    const struct {
        const char* name;
        TarvikAppDocument document;
        TarvikPlatform platform;
    } cases[] = {{"code-sheet-files", withFiles, TarvikPlatform::ios},
                 {"code-sheet-empty", outlined(), TarvikPlatform::expo}};
    for (const auto& c : cases)
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            TestHost host(View(TarvikCodeSheet{c.document, c.platform, Ref::screen("today"), [] {}, [](const Ref&) {},
                                               [] {}, [] {}}),
                          {390, 844}, EnvironmentValues().with<ColorSchemeKey>(scheme));
            // A second passes first so that any opening motion is over and the picture shows the
            // sheet at rest.
            host.advance(1);
            tarvik::testing::writeRender(host,
                                         std::string(c.name) + (scheme == ColorScheme::dark ? "-dark" : "-light"));
        }
}

} // namespace documentFileTreeTests
