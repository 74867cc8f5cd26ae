/*
 * Lays out the sidebar, the drawer and the code blocks in a simulated host and saves them as PNG
 * pictures for people to look at. Pictures are written only when the environment variable
 * TARVIK_SHOTS names a folder. The title wrapping test measures its layout without it, while the
 * rendering test skips itself. That second test walks through both colour schemes and builds a new
 * host for each scene, so no dialog, search text or drawer position carries over.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Dialog/CodeBlock.hpp"
#include "TarvikUI/Sidebar/Drawer.hpp"
#include "TarvikUI/Sidebar/Sidebar.hpp"
#include "TarvikViews/DynamicTypeSize.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvik::testing {

using namespace tarvik::views;

namespace {

const char* const sidebarShotSchemes[] = {"light", "dark"};

EnvironmentValues shotEnvironment(const std::string& scheme, DynamicTypeSize size = DynamicTypeSize::large)
{
    // Any name other than "dark" gives the light scheme.
    return EnvironmentValues()
        .with<ColorSchemeKey>(scheme == "dark" ? ColorScheme::dark : ColorScheme::light)
        .with<DynamicTypeSizeKey>(size);
}

Element sidebarShotElement(TestHost& host, const std::string& shown)
{
    const Rect at = host.find(text(shown)).frame();
    const Point centre{at.x + at.width / 2, at.y + at.height / 2};
    // The text itself may not be an element of its own, so the element is found by position: the
    // first one listed whose frame covers the centre of the text. Where frames overlap, the
    // listing order decides.
    for (const Element& element : host.accessibilityElements())
        if (element.frame().contains(centre))
            return element;
    throw std::runtime_error("no element shows " + shown);
}

void sidebarShot(TestHost& host, const std::string& name)
{
    // Does nothing without the variable, so tests can call it without asking first. The scheme
    // belongs in the name, or the second scheme would overwrite the first one's picture.
    if (const char* folder = std::getenv("TARVIK_SHOTS"))
        host.writePng(std::string(folder) + "/" + name + ".png", 2);
}

TarvikSidebar shotSidebar(std::vector<TarvikHistoryEntry> history)
{
    // One pinned project is always included; a scene without projects has to clear the list
    // afterwards.
    TarvikSidebar sidebar{.accountName = "Ada Lovelace",
                          .accountSubtitle = "ada@example.com",
                          .projects = {TarvikProject(Uuid::random(), "Habit Tracker", TarvikProjectKind::app, "",
                                                     std::nullopt, {}, "Today", true)},
                          .history = std::move(history)};
    sidebar.onNewProject = [] {};
    sidebar.onHistoryAction = [](const TarvikHistoryEntry&, const TarvikHistoryAction&) {};
    return sidebar;
}

// A screen with some glass on it, under the drawer.
struct ShotScreen {
    View body(ViewContext& context) const
    {
        return VStack({Text("Screen").font(TarvikTokens::Typography::title()), Spacer()})
            .padding(24)
            .frame({.maxWidth = infinity, .maxHeight = infinity})
            .background(Rectangle().fill(tarvik::themed(context, TarvikTokens::Colors::canvas())));
    }
};

struct ShotDrawer {
    std::shared_ptr<Binding<bool>> flag;
    View body(ViewContext& context) const
    {
        // Starts closed. The pictures open the drawer by a drag, so they also capture it halfway.
        const auto open = context.state<bool>("open", false);
        *flag = open;
        return TarvikDrawer(
            open, [] { return View(ShotScreen{}); }, [] { return View(shotSidebar(TarvikSidebar::sampleHistory())); });
    }
};

} // namespace

TEST(SidebarShots, TitlesWrapToThreeLinesOnlyAtAccessibilitySizes)
{
    const std::string longTitle =
        "A very long chat title that goes on and on about the habit tracker, its widgets, its paywall and more";
    // The same title and width are laid out at both type sizes, so the size alone accounts for the
    // extra line.
    for (const DynamicTypeSize size : {DynamicTypeSize::large, DynamicTypeSize::accessibility3}) {
        TestHost host(
            shotSidebar({TarvikHistoryEntry(Uuid::random(), longTitle, "2m", true, TarvikPlatform::ios, std::nullopt)}),
            {330, 900}, shotEnvironment("light", size));
        // 17 times 1.3 is 22.1 points a line, so two lines are about 44 points high and three
        // about 66. Rounding absorbs small layout differences. Both sizes use this one height, so
        // the count holds only while the title's line height stays the same at both.
        const double lineHeight = 17 * 1.3;
        const Rect title = host.find(text(longTitle)).frame();
        const int lines = static_cast<int>(std::lround(title.height / lineHeight));
        EXPECT_EQ(lines, isAccessibilitySize(size) ? 3 : 2);
        if (isAccessibilitySize(size))
            sidebarShot(host, "sidebar-accessibility-size");
    }
}

TEST(SidebarShots, RendersTheSidebarTheDrawerAndTheCodeBlocks)
{
    if (!std::getenv("TARVIK_SHOTS"))
        GTEST_SKIP() << "set TARVIK_SHOTS to a folder to render the screens";
    for (const std::string scheme : sidebarShotSchemes) {
        {
            TestHost host(shotSidebar(TarvikSidebar::sampleHistory()), {330, 900}, shotEnvironment(scheme));
            sidebarShot(host, "sidebar-sample-" + scheme);
            sidebarShotElement(host, "Coffee shop landing page")
                .performAccessibilityAction(TarvikL10n::s("sidebar.history.rename"));
            sidebarShot(host, "sidebar-rename-" + scheme);
            // The rename dialog has to go before the delete action, or both would end up in the
            // next picture.
            host.find(text(TarvikL10n::s("common.cancel"))).tap();
            sidebarShotElement(host, "Coffee shop landing page")
                .performAccessibilityAction(TarvikL10n::s("sidebar.history.delete"));
            sidebarShot(host, "sidebar-delete-" + scheme);
        }
        {
            TarvikSidebar empty = shotSidebar({});
            // The empty scene needs both lists empty, and shotSidebar has put a project in.
            empty.projects.clear();
            TestHost host(empty, {330, 900}, shotEnvironment(scheme));
            sidebarShot(host, "sidebar-empty-" + scheme);
        }
        {
            TestHost host(shotSidebar(TarvikSidebar::sampleHistory()), {330, 900}, shotEnvironment(scheme));
            host.find(kind("TextField")).tap();
            // Chosen to match no title and no project name, which brings up the message for a
            // search without results.
            host.type("zebra");
            sidebarShot(host, "sidebar-no-results-" + scheme);
        }
        {
            auto flag = std::make_shared<Binding<bool>>(Binding<bool>::constant(false));
            TestHost host(ShotDrawer{flag}, {390, 844}, shotEnvironment(scheme));
            sidebarShot(host, "drawer-closed-" + scheme);
            host.pointerDown({10, 400});
            host.advance(1);
            // The drawer is 86 percent of 390, or 335.4 points, so half of it is 167.7 and the
            // pointer ends at x 177.7.
            host.pointerDrag({10 + 0.5 * 390 * 0.86, 400});
            sidebarShot(host, "drawer-half-" + scheme);
            // A pause before the release keeps it from counting as a fast flick. Half the width is
            // above the 0.4 limit, so the drawer goes on to open.
            host.advance(1);
            host.pointerUp({10 + 0.5 * 390 * 0.86, 400});
            host.advance(3);
            sidebarShot(host, "drawer-open-" + scheme);
        }
        {
            // This view is built outside any body, so there is no context to take the scheme from.
            // The background is resolved by hand and must follow the same scheme as the
            // environment passed to the host.
            TestHost host(VStack({.spacing = 16},
                                 {View(TarvikCodeBlock("func main() {\n    let x = 42;\n    return \"a b\" // nan\n}")),
                                  View(TarvikErrorChip{"The build stopped."}),
                                  View(TarvikErrorChip{"The preview lost its connection.", "Retry"}), Spacer()})
                              .padding(16)
                              .background(Rectangle().fill(TarvikTokens::Colors::canvas().resolved(
                                  scheme == "dark" ? ColorScheme::dark : ColorScheme::light))),
                          {390, 500}, shotEnvironment(scheme));
            sidebarShot(host, "code-" + scheme);
        }
    }
}

} // namespace tarvik::testing
