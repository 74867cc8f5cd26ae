/*
 * Tests the sidebar as a plain value, through its filters, and as a running view, through taps,
 * typing and accessibility actions. Most hosted tests give it callbacks that append one line for
 * each report to a shared log, then compare the whole log, which checks order, content and the
 * absence of extra reports at once. The sidebar reports what the user asked for and leaves the
 * lists to its owner, so titles stay as they were after a rename or delete. Visible wording is
 * looked up by key, never written out, except for names the tests supply.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Sidebar/Sidebar.hpp"
#include "TarvikViews/AccessibilityActions.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace tarvik::testing {

using namespace tarvik::views;

namespace {

// The random id keeps two chats with the same title apart. Passing a tool makes a chat that the
// history list leaves out.
TarvikHistoryEntry sidebarChat(const std::string& title, bool pinned = false,
                               std::optional<TarvikTool> tool = std::nullopt)
{
    return TarvikHistoryEntry(Uuid::random(), title, "2m", pinned, TarvikPlatform::ios, tool);
}

TarvikProject sidebarProject(const std::string& name, bool pinned = false)
{
    return TarvikProject(Uuid::random(), name, TarvikProjectKind::app, "", std::nullopt, {}, "Today", pinned);
}

// Keeps the order of the entries, since the filter tests check pinned-first sorting as well as
// content.
std::vector<std::string> sidebarTitles(const std::vector<TarvikHistoryEntry>& entries)
{
    std::vector<std::string> titles;
    for (const auto& entry : entries)
        titles.push_back(entry.title);
    return titles;
}

// The element assistive technologies know that shows `shown`: the button around it.
Element sidebarElement(TestHost& host, const std::string& shown)
{
    const Rect at = host.find(text(shown)).frame();
    const Point centre{at.x + at.width / 2, at.y + at.height / 2};
    // Takes the first element listed whose frame covers the centre of the text. That suits rows
    // that stand alone; inside a block that is an element too, use sidebarInnermostElement.
    for (const Element& element : host.accessibilityElements())
        if (element.frame().contains(centre))
            return element;
    throw std::runtime_error("no element shows " + shown);
}

// The smallest element assistive technologies know that shows `shown`: a row rather than the
// block that holds it.
Element sidebarInnermostElement(TestHost& host, const std::string& shown)
{
    const Rect at = host.find(text(shown)).frame();
    const Point centre{at.x + at.width / 2, at.y + at.height / 2};
    std::optional<Element> smallest;
    for (const Element& element : host.accessibilityElements()) {
        const Rect frame = element.frame();
        // A strictly smaller area replaces the current choice, so of two equal frames the earlier
        // one stays. A 300 by 40 row (12000) wins over a 300 by 200 block around it (60000).
        if (frame.contains(centre) &&
            (!smallest || frame.width * frame.height < smallest->frame().width * smallest->frame().height))
            smallest = element;
    }
    if (!smallest)
        throw std::runtime_error("no element shows " + shown);
    return *smallest;
}

// Puts the cursor at the end of the alert's field.
void editSidebarField(TestHost& host)
{
    // The search box is a TextField too, so the alert's field is the last one found, not the
    // first.
    host.findAll(kind("TextField")).back().tap();
    // With the cursor at the end, typed text is appended and deleting backward removes the old
    // title.
    host.press(Key::end);
}

std::string sidebarText(const char* key)
{
    return TarvikL10n::s(key);
}

// What the sidebar reported, in order.
struct SidebarLog {
    // Held by shared pointer: each callback keeps its own reference, so the test can read the log
    // after a host is gone.
    std::vector<std::string> calls;
};

TarvikSidebar loggedSidebar(const std::shared_ptr<SidebarLog>& log, std::vector<TarvikProject> projects,
                            std::vector<TarvikHistoryEntry> history)
{
    TarvikSidebar sidebar{.accountName = "Ada Lovelace",
                          .accountSubtitle = "ada@example.com",
                          .projects = std::move(projects),
                          .history = std::move(history)};
    sidebar.onDestination = [log](TarvikSidebarDestination destination) {
        // Logged as the enum's number, so reordering the destinations changes the lines the tests
        // expect.
        log->calls.push_back("destination " + std::to_string(static_cast<int>(destination)));
    };
    sidebar.onNewAgent = [log] { log->calls.push_back("new agent"); };
    sidebar.onNewChat = [log] { log->calls.push_back("new chat"); };
    sidebar.onNewProject = [log] { log->calls.push_back("new project"); };
    sidebar.onHistory = [log](const TarvikHistoryEntry& entry) { log->calls.push_back("open " + entry.title); };
    sidebar.onHistoryAction = [log](const TarvikHistoryEntry& entry, const TarvikHistoryAction& action) {
        // The brackets make leading and trailing blanks of the new title visible in a failed
        // comparison. The entry still carries its old title at this point.
        if (const auto* rename = std::get_if<TarvikHistoryAction::Rename>(&action.action))
            log->calls.push_back("rename " + entry.title + " to [" + rename->title + "]");
        else
            log->calls.push_back(
                std::string(std::holds_alternative<TarvikHistoryAction::Pin>(action.action) ? "pin " : "delete ") +
                entry.title);
    };
    sidebar.onProjectAction = [log](const TarvikProject& project, const TarvikProjectAction& action) {
        // Same scheme as for chats, with "project" in each line so the two kinds can't be mistaken
        // for each other in a shared log.
        if (const auto* rename = std::get_if<TarvikProjectAction::Rename>(&action.action))
            log->calls.push_back("rename project " + project.name + " to [" + rename->name + "]");
        else
            log->calls.push_back(std::string(std::holds_alternative<TarvikProjectAction::Pin>(action.action)
                                                 ? "pin project "
                                                 : "delete project ") +
                                 project.name);
    };
    return sidebar;
}

// An owner whose callbacks change while the chats it listed stay the same; the second owner lists
// one chat more, at the end.
struct SidebarChangingOwner {
    std::shared_ptr<SidebarLog> log;
    std::vector<TarvikHistoryEntry> history;
    // Made once with the owner and not inside body, so its random id stays the same through later
    // evaluations.
    TarvikHistoryEntry added = sidebarChat("Chat the second owner adds");

    View body(ViewContext& context) const
    {
        const auto generation = context.state<int>("generation", 1);
        // Goes into each callback by value, so a log line tells which evaluation's callbacks were
        // called.
        const std::string owner = "owner " + std::to_string(generation.get()) + ": ";
        TarvikSidebar sidebar{.history = history};
        // Added at the end, so the chats before it stay the same from one owner to the next.
        if (generation.get() > 1)
            sidebar.history.push_back(added);
        // Copies the log pointer and the owner text and doesn't capture this, so the callback
        // stays valid after this owner value is gone.
        sidebar.onHistory = [log = log, owner](const TarvikHistoryEntry& entry) {
            log->calls.push_back(owner + "open " + entry.title);
        };
        sidebar.onHistoryAction = [log = log, owner](const TarvikHistoryEntry& entry, const TarvikHistoryAction&) {
            // The kind of action is left out, so a pin and a delete give the same line.
            log->calls.push_back(owner + "act on " + entry.title);
        };
        return VStack(
            {Button([generation] { generation.set(generation.get() + 1); }, Text("Next owner")), View(sidebar)});
    }
};

} // namespace

TEST(TarvikSidebar, SearchesTitlesAndNamesPinnedFirstAndNeverListsToolChats)
{
    // Pinned and unpinned entries alternate, and the last chat was made with a tool. The input A,
    // B, C, D, A deck must come out as B, D, A, C: pinned first, the given order kept within each
    // group, the tool chat gone.
    const TarvikSidebar sidebar{
        .projects = {sidebarProject("A"), sidebarProject("B", true), sidebarProject("C"),
                     sidebarProject("Habit Tracker", true)},
        .history = {sidebarChat("A"), sidebarChat("B", true), sidebarChat("C"), sidebarChat("D", true),
                    sidebarChat("A deck", false, TarvikTool::presentation)},
    };
    EXPECT_EQ(sidebarTitles(sidebar.filteredHistory("")), (std::vector<std::string>{"B", "D", "A", "C"}));
    // A query of blanks and line breaks counts as no query, so all four projects come back.
    const auto projects = sidebar.filteredProjects(" \n");
    ASSERT_EQ(projects.size(), 4u);
    EXPECT_EQ(projects[0].name, "B");
    EXPECT_EQ(projects[1].name, "Habit Tracker");
    EXPECT_EQ(projects[2].name, "A");

    // "hab" shows that case is ignored, and "tracker " that the query is trimmed and may match in
    // the middle of a name. "deck" occurs in the tool chat alone and so finds nothing. noResults
    // needs both lists empty: "hab" has no chats but does have a project.
    const struct {
        const char* query;
        std::vector<std::string> projects;
        std::vector<std::string> chats;
        bool noResults;
    } searches[] = {
        {"   ", {"B", "Habit Tracker", "A", "C"}, {"B", "D", "A", "C"}, false},
        {"hab", {"Habit Tracker"}, {}, false},
        {"tracker ", {"Habit Tracker"}, {}, false},
        {"deck", {}, {}, true},
        {"zzz", {}, {}, true},
        {"d", {}, {"D"}, false},
    };
    for (const auto& search : searches) {
        SCOPED_TRACE(search.query);
        std::vector<std::string> names;
        for (const auto& project : sidebar.filteredProjects(search.query))
            names.push_back(project.name);
        EXPECT_EQ(names, search.projects);
        EXPECT_EQ(sidebarTitles(sidebar.filteredHistory(search.query)), search.chats);
        EXPECT_EQ(sidebar.noResults(search.query), search.noResults);
    }

    EXPECT_TRUE(sidebar.hasProjects());
    // One plain chat is enough for a yes even without any project, while a chat made with a tool
    // doesn't count.
    EXPECT_TRUE((TarvikSidebar{.history = {sidebarChat("plain")}}.hasProjects()));
    EXPECT_FALSE((TarvikSidebar{.history = {sidebarChat("made", false, TarvikTool::docs)}}.hasProjects()));
}

TEST(TarvikSidebar, SampleHistoryIsMadeOnceAndListsFourteenPlainChats)
{
    // launch::async forces two real threads, so both may ask for the sample at the same time.
    // Equal addresses show that they got one shared object and not a copy each.
    auto first = std::async(std::launch::async, [] { return &TarvikSidebar::sampleHistory(); });
    auto second = std::async(std::launch::async, [] { return &TarvikSidebar::sampleHistory(); });
    const auto* one = first.get();
    EXPECT_EQ(one, second.get());
    ASSERT_EQ(one->size(), 20u);
    // This entry has a tool, so it is among the six of twenty that the list below leaves out.
    EXPECT_EQ((*one)[7].tool, TarvikTool::presentation);

    const TarvikSidebar sidebar{.history = TarvikSidebar::sampleHistory()};
    const auto listed = sidebar.filteredHistory("");
    EXPECT_EQ(listed.size(), 14u);
    EXPECT_EQ(listed[6].title, "Coffee shop landing page");
    EXPECT_EQ(listed[7].title, "Chess clock with increment");
    // The query is in capitals, so this count depends on case being ignored.
    EXPECT_EQ(sidebar.filteredHistory("HABIT").size(), 6u);
    EXPECT_TRUE(sidebar.filteredHistory("Yesterday").empty());
}

TEST(TarvikSidebar, DestinationsShowMoreAndReportOnce)
{
    auto log = std::make_shared<SidebarLog>();
    TestHost host(loggedSidebar(log, {}, {sidebarChat("Plan")}), {390, 900});
    EXPECT_TRUE(host.contains(text(sidebarText("sidebar.item.more"))));
    EXPECT_FALSE(host.contains(text(sidebarText("sidebar.item.world"))));
    host.find(text(sidebarText("sidebar.item.more"))).tap();
    // Lets the unfolding finish before positions are measured.
    host.advance(1);
    // Checks the order on screen, not the order in code: from chats down to the less row, no top
    // edge may lie above the one before it.
    std::vector<double> tops;
    for (const char* key : {"sidebar.item.chats", "sidebar.item.core", "sidebar.item.world", "sidebar.item.system",
                            "sidebar.item.design", "sidebar.item.skills", "sidebar.item.less"})
        tops.push_back(host.find(text(sidebarText(key))).frame().y);
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    host.find(text(sidebarText("sidebar.item.world"))).tap();
    host.find(text(sidebarText("sidebar.item.newagent"))).tap();
    // Tapping the account block reports a destination as well, the one logged as 3.
    host.find(text("Ada Lovelace")).tap();
    // Three lines for three taps; opening the rest of the list with the more row reports nothing.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"destination 5", "new agent", "destination 3"}));
    // Choosing a destination must not fold the list again; only the less row does that.
    EXPECT_TRUE(host.contains(text(sidebarText("sidebar.item.world"))));
    host.find(text(sidebarText("sidebar.item.less"))).tap();
    host.advance(1);
    EXPECT_FALSE(host.contains(text(sidebarText("sidebar.item.world"))));
    // These symbols are looked up by name, so a missing one would not stop the build.
    for (const char* symbol : {"bubble.left.and.text.bubble.right", "gauge.with.dots.needle.bottom.50percent",
                               "text.book.closed", "ellipsis.circle.fill", "pin", "pin.slash"})
        EXPECT_TRUE(hasSystemImage(symbol)) << symbol;
}

// The account block and each past chat are read as one element; the destinations block holds its
// rows, which stay elements of their own.
TEST(TarvikSidebar, AssistiveTechnologiesReadTheBlocksAsOneElementOrAGroup)
{
    auto log = std::make_shared<SidebarLog>();
    TestHost host(loggedSidebar(log, {}, {sidebarChat("Plan", true)}), {390, 900});
    std::vector<std::string> labels;
    // An element without a label is represented by its text, and one with neither by an empty
    // string.
    for (const Element& element : host.accessibilityElements())
        labels.push_back(element.accessibility().label.value_or(element.text().value_or("")));
    // Matches whole labels, so "Plan" doesn't count the row that reads "Plan, " followed by the
    // platform.
    const auto count = [&](const std::string& label) { return std::ranges::count(labels, label); };
    EXPECT_EQ(count(TarvikL10n::s("sidebar.account.label", {"Ada Lovelace"})), 1);
    EXPECT_EQ(count("ada@example.com"), 0) << "the account's lines are read with its block";
    EXPECT_EQ(count("Plan, " + sidebarText("platform.ios.title")), 1) << "the title is read with its platform";
    EXPECT_EQ(count("Plan"), 0);
    EXPECT_EQ(sidebarInnermostElement(host, "ada@example.com").accessibility().hint,
              sidebarText("sidebar.account.hint"));

    // The innermost element is needed here: the block's frame covers the row's centre too, and
    // starting from the block would ask for the container of the wrong element.
    const auto held = accessibilityContainer(host, sidebarInnermostElement(host, sidebarText("sidebar.item.chats")));
    // Stops the test here, because the loop below dereferences it.
    ASSERT_TRUE(held);
    for (const char* key : {"sidebar.item.newagent", "sidebar.item.newteam", "sidebar.item.more"}) {
        const auto container = accessibilityContainer(host, sidebarInnermostElement(host, sidebarText(key)));
        ASSERT_TRUE(container) << key;
        // Containers are compared by frame: rows of one block must report the same rectangle.
        EXPECT_EQ(container->frame(), held->frame()) << key;
    }
    // The chat row and the account block stand alone, so neither has a container.
    EXPECT_FALSE(accessibilityContainer(host, sidebarInnermostElement(host, "Plan")));
    EXPECT_FALSE(accessibilityContainer(host, sidebarInnermostElement(host, "Ada Lovelace")));
}

TEST(TarvikSidebar, ShowsTheEmptyOrTheNoResultsStateInPlaceOfTheLists)
{
    auto log = std::make_shared<SidebarLog>();
    {
        // The one chat was made with a tool and there are no projects, so the sidebar counts as
        // empty although its history isn't.
        TestHost host(loggedSidebar(log, {}, {sidebarChat("made", false, TarvikTool::image)}), {390, 900});
        EXPECT_TRUE(host.contains(text(sidebarText("sidebar.empty.title"))));
        EXPECT_FALSE(host.contains(text(sidebarText("sidebar.section.projects"))));
        host.find(text(sidebarText("sidebar.newchat"))).tap();
        host.find(text(sidebarText("sidebar.empty.action"))).tap();
    }
    // The host is gone by now, but the log outlives it. Both the header button and the one in the
    // empty state must have reported.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"new chat", "new project"}));

    TestHost host(loggedSidebar(log, {sidebarProject("Habit Tracker")}, {sidebarChat("Plan")}), {390, 900});
    EXPECT_TRUE(host.contains(text(sidebarText("sidebar.projects.new"))));
    host.find(kind("TextField")).tap();
    host.type("hab");
    // While a search is active the row for a new project is hidden, though the matching project
    // stays.
    EXPECT_FALSE(host.contains(text(sidebarText("sidebar.projects.new"))));
    EXPECT_TRUE(host.contains(text("Habit Tracker")));
    // A hit in either list keeps both sections, so the history heading remains above a list
    // without matches.
    EXPECT_TRUE(host.contains(text(sidebarText("sidebar.section.history"))));
    EXPECT_FALSE(host.contains(text("Plan")));
    // Typing goes on from the earlier text, so the query is now "habzz" and matches nothing.
    host.type("zz");
    EXPECT_TRUE(host.contains(text(sidebarText("sidebar.search.empty.title"))));
    EXPECT_FALSE(host.contains(text(sidebarText("sidebar.section.projects"))));
}

TEST(TarvikSidebar, TheProjectsHeaderCollapsesTheProjects)
{
    auto log = std::make_shared<SidebarLog>();
    TestHost host(loggedSidebar(log, {sidebarProject("Orbit")}, {}), {390, 900});
    auto header = sidebarElement(host, sidebarText("sidebar.section.projects"));
    EXPECT_EQ(header.accessibility().value, sidebarText("sidebar.projects.state.expanded"));
    // Folding hides the projects and also the row that creates one.
    header.tap();
    host.advance(1);
    EXPECT_FALSE(host.contains(text("Orbit")));
    EXPECT_FALSE(host.contains(text(sidebarText("sidebar.projects.new"))));
    // Looked up again after the tap, so the value comes from the current screen and not from the
    // element found earlier.
    EXPECT_EQ(sidebarElement(host, sidebarText("sidebar.section.projects")).accessibility().value,
              sidebarText("sidebar.projects.state.collapsed"));
    host.find(text(sidebarText("sidebar.section.projects"))).tap();
    host.advance(1);
    EXPECT_TRUE(host.contains(text("Orbit")));
}

TEST(TarvikSidebar, HistoryRowsPinRenameAndDeleteThroughTheirActionsAndDialogs)
{
    auto log = std::make_shared<SidebarLog>();
    TestHost host(loggedSidebar(log, {}, {sidebarChat("Coffee shop landing page"), sidebarChat("Pinned", true)}),
                  {390, 900});
    auto row = sidebarElement(host, "Coffee shop landing page");
    // The whole list is compared, so the order in which assistive technologies offer the actions
    // is fixed too.
    EXPECT_EQ(row.accessibility().actions,
              (std::vector<std::string>{sidebarText("sidebar.history.pin"), sidebarText("sidebar.history.rename"),
                                        sidebarText("sidebar.history.delete")}));
    // front() on an empty list is undefined, hence the assertion first.
    ASSERT_FALSE(sidebarElement(host, "Pinned").accessibility().actions.empty());
    EXPECT_EQ(sidebarElement(host, "Pinned").accessibility().actions.front(), sidebarText("sidebar.history.unpin"));
    // Unpinning sends the same action as pinning, so the log says "pin Pinned".
    sidebarElement(host, "Pinned").performAccessibilityAction(sidebarText("sidebar.history.unpin"));
    row.tap();

    // Rename: the title to edit is the chat's; a blank save reports nothing, a padded one trimmed.
    sidebarElement(host, "Coffee shop landing page").performAccessibilityAction(sidebarText("sidebar.history.rename"));
    ASSERT_TRUE(host.contains(text(sidebarText("sidebar.history.rename.title"))));
    EXPECT_EQ(host.findAll(kind("TextField")).back().text(), "Coffee shop landing page");
    editSidebarField(host);
    // The title has 24 characters, so 30 presses empty the field; the extra presses find nothing
    // to delete.
    for (int i = 0; i < 30; ++i)
        host.press(Key::deleteBackward);
    host.type("   ");
    host.find(text(sidebarText("common.save"))).tap();
    // A blank save still closes the dialog, even though it reports nothing.
    EXPECT_FALSE(host.contains(text(sidebarText("sidebar.history.rename.title"))));
    sidebarElement(host, "Coffee shop landing page").performAccessibilityAction(sidebarText("sidebar.history.rename"));
    editSidebarField(host);
    for (int i = 0; i < 30; ++i)
        host.press(Key::deleteBackward);
    host.type("  Cafe site ");
    host.find(text(sidebarText("common.save"))).tap();
    EXPECT_FALSE(host.contains(text(sidebarText("sidebar.history.rename.title"))));

    // Delete waits for the confirmation; cancelling reports nothing.
    sidebarElement(host, "Coffee shop landing page").performAccessibilityAction(sidebarText("sidebar.history.delete"));
    host.find(text(sidebarText("common.cancel"))).tap();
    sidebarElement(host, "Coffee shop landing page").performAccessibilityAction(sidebarText("sidebar.history.delete"));
    ASSERT_TRUE(host.contains(text(sidebarText("sidebar.history.delete.confirm"))));
    // The wording of the action may appear more than once on screen; the last match is the
    // dialog's confirming button.
    host.findAll(text(sidebarText("sidebar.history.delete"))).back().tap();
    // Five dialogs' worth of steps leave few lines: the blank save and the cancelled delete are
    // absent. The delete line still has the old title, because this owner never applied the
    // rename.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"pin Pinned", "open Coffee shop landing page",
                                                    "rename Coffee shop landing page to [Cafe site]",
                                                    "delete Coffee shop landing page"}));
}

// Rows whose chat did not change are kept from an earlier evaluation; what they do must still
// reach the callbacks the owner gave last.
TEST(TarvikSidebar, KeptHistoryRowsReachTheOwnersLatestCallbacks)
{
    auto log = std::make_shared<SidebarLog>();
    // No search and no dialog is open yet, so the rows are first built with the callbacks of owner
    // 1.
    TestHost host(
        View(SidebarChangingOwner{log, {sidebarChat("Coffee shop landing page"), sidebarChat("Chess clock")}}),
        {390, 900});
    EXPECT_FALSE(host.contains(text("Chat the second owner adds")));
    // Evaluates the owner again with generation 2. The new chat proves that the sidebar took the
    // new values, while the two older rows have unchanged chats.
    host.find(text("Next owner")).tap();
    EXPECT_TRUE(host.contains(text("Chat the second owner adds")));
    host.find(kind("TextField")).tap();
    // All three titles contain a "c", so filtering runs again without removing a row. The rows
    // must hold on to the latest callbacks through this evaluation as well.
    host.type("c");
    sidebarElement(host, "Coffee shop landing page").tap();
    sidebarElement(host, "Chess clock").performAccessibilityAction(sidebarText("sidebar.history.pin"));
    sidebarElement(host, "Chess clock").performAccessibilityAction(sidebarText("sidebar.history.delete"));
    // Delete reaches its callback through the dialog, so this covers the route by way of the
    // confirmation besides the direct pin.
    host.findAll(text(sidebarText("sidebar.history.delete"))).back().tap();
    // A line starting with "owner 1" would mean that a kept row still called the callbacks it was
    // first built with.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"owner 2: open Coffee shop landing page",
                                                    "owner 2: act on Chess clock", "owner 2: act on Chess clock"}));
}

TEST(TarvikSidebar, ProjectMenusRenameAndDeleteOnlyOnConfirmation)
{
    auto log = std::make_shared<SidebarLog>();
    TestHost host(loggedSidebar(log, {sidebarProject("Habit Tracker", true)}, {}), {390, 900});
    // Finds the menu button anew each time, since a choice closes the menu. With a single project
    // the label belongs to one button.
    const auto openMenu = [&] { host.find(label(sidebarText("sidebar.project.actions.label"))).tap(); };
    openMenu();
    // Project menus use the wording of the history actions, so the keys are the same. Pin and
    // unpin are again one action.
    host.find(text(sidebarText("sidebar.history.unpin"))).tap();
    openMenu();
    host.find(text(sidebarText("sidebar.history.rename"))).tap();
    ASSERT_TRUE(host.contains(text(sidebarText("sidebar.project.rename.title"))));
    editSidebarField(host);
    // Appended after the cursor moved to the end, which makes "Habit Tracker 2" out of the name
    // already in the field.
    host.type(" 2");
    host.find(text(sidebarText("common.save"))).tap();
    openMenu();
    host.find(text(sidebarText("sidebar.history.delete"))).tap();
    // Choosing delete in the menu has to bring up the question first; the report comes from the
    // last match, tapped next.
    ASSERT_TRUE(host.contains(text(sidebarText("sidebar.project.delete.confirm"))));
    host.findAll(text(sidebarText("sidebar.history.delete"))).back().tap();
    // The last line has the old name, since the rename was reported but not applied to the list.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"pin project Habit Tracker",
                                                    "rename project Habit Tracker to [Habit Tracker 2]",
                                                    "delete project Habit Tracker"}));
}

} // namespace tarvik::testing
