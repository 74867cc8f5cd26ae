/*
 * Builds the sidebar's views from the projects, chat history and callbacks its owner hands it. At
 * each evaluation body gathers the kept state into one State, filters both lists by the trimmed
 * search text, passes the results to the block methods and hangs the dialogs on the finished
 * frame. Opening or pinning a row reports to the owner at once. Rename and delete take two steps:
 * the menu sets a candidate, the next evaluation shows the dialog for it, and the dialog's button
 * reports. No list is edited here; a change shows when the owner hands in new data.
 */
#include "TarvikUI/Sidebar/Sidebar.hpp"

#include "TarvikPlatform/LocalizedSearch.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Account/Avatar.hpp"
#include "TarvikUI/Creation/ProjectMark.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/PlatformGlyph.hpp"
#include "TarvikUI/DesignSystem/RowButtonStyle.hpp"
#include "TarvikUI/DesignSystem/SearchField.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Sidebar/ActionGlass.hpp"
#include "TarvikViews/AccessibilityActions.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/DynamicTypeSize.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <memory>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// One evaluation's handles to what the sidebar remembers. body fills it and passes it by const
// reference to the blocks, which can still write through the bindings. Closures copy the single
// bindings they need, so none of them refers to this object after body returns.
struct TarvikSidebar::State {
    // What the history rows act through: the owner's callbacks and the sidebar's dialogs. The
    // sidebar keeps one in its node and brings it up to date at every evaluation, so that a row kept
    // from an earlier evaluation still reaches the callbacks the owner gave last.
    struct HistoryReach {
        std::function<void(const TarvikHistoryEntry&)> onHistory;
        std::function<void(const TarvikHistoryEntry&, const TarvikHistoryAction&)> onHistoryAction;
        // The two candidate bindings have the same type and body fills this struct by position, so
        // swapping the members here without swapping them there would still compile, and a rename
        // would then open the delete dialog.
        Binding<std::optional<TarvikHistoryEntry>> renameCandidate;
        Binding<std::string> renameText;
        Binding<std::optional<TarvikHistoryEntry>> deleteCandidate;
    };

    // body names these members in its initialiser, and C++ wants designated initialisers in
    // declaration order, so a member moved or added here has to be moved or added at the same
    // place there.
    Binding<bool> projectsExpanded;
    Binding<bool> showingMore;
    // A candidate does two jobs: holding a value is what shows its dialog, and the value is the
    // chat the dialog is about. There is no separate flag that could disagree with it.
    Binding<std::optional<TarvikHistoryEntry>> deleteCandidate;
    Binding<std::optional<TarvikHistoryEntry>> renameCandidate;
    // The draft being typed, kept apart from the candidate so that typing leaves the chat's own
    // title alone and Cancel has nothing to undo.
    Binding<std::string> renameText;
    Binding<std::optional<TarvikProject>> deleteProjectCandidate;
    Binding<std::optional<TarvikProject>> renameProjectCandidate;
    Binding<std::string> renameProjectText;
    // Holds the text just as typed. Readers trim their own copy through sidebarQuery, so a space
    // typed between two words is not taken out of the field.
    Binding<std::string> searchText;
    // What should set it is open; nothing does, so its alert stays hidden.
    Binding<std::optional<std::string>> unavailableReason;
    // Read only by the history rows, which allow a third title line and draw a separator at the
    // accessibility sizes.
    DynamicTypeSize dynamicTypeSize = DynamicTypeSize::large;
    std::shared_ptr<const TarvikSidebar::State::HistoryReach> historyReach;
    // The history as the rows share it: a copy kept in the sidebar's node, made again only when the
    // owner hands a different history, so that a keystroke copies no entry.
    std::shared_ptr<const std::vector<TarvikHistoryEntry>> history;
};

namespace {

// A flag shown while `value` holds something; the platform clearing the flag clears the value.
template <class T>
Binding<bool> sidebarPresence(Binding<std::optional<T>> value)
{
    // Both closures hold a copy of the binding and read it when called, so the flag follows the
    // value as it is then, not as it was when the dialog was built.
    return Binding<bool>([value] { return value.get().has_value(); },
                         [value](bool shown) {
                             // A request to show is ignored, because a bare true does not say
                             // which item to show; a dialog opens only when someone sets the value
                             // itself.
                             if (!shown)
                                 value.set(std::nullopt);
                         });
}

// The one trimming rule for searches and for new names. A text of spaces and line breaks alone
// comes out empty, which callers treat as no search or as no name.
std::string sidebarQuery(std::string_view searchText)
{
    return tarvik::text::trimmingWhitespaceAndNewlines(searchText);
}

// A menu item: a title with a symbol, in red when it removes something.
View sidebarMenuItem(const std::string& title, const std::string& symbol, ButtonRole role, std::function<void()> action)
{
    View label = Label(title, symbol);
    if (role == ButtonRole::destructive)
        label = label.foregroundStyle(Color::red);
    return Button(std::move(action), label);
}

// The symbol is small, so the 44 by 44 frame with a rectangular content shape makes the whole
// square react to a tap. The label is what accessibility reads, as three dots say nothing about
// what the menu acts on.
View sidebarEllipsisMenu(std::vector<View> items, const std::string& label, const ViewContext& context)
{
    View dots = SystemImage("ellipsis")
                    .font(Font::system(15, Font::Weight::semibold))
                    .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                    .frame({.width = 44, .height = 44})
                    .contentShape(Rectangle());
    return Menu(dots, std::move(items)).accessibilityLabel(label);
}

// The row look shared by the action, destination, account, project and history rows. The pressed
// background is off, and the press feedback is set here, so a change reaches all of them.
View sidebarRowButton(std::function<void()> action, View label)
{
    return Button(std::move(action), std::move(label))
        .buttonStyle(TarvikRowButtonStyle{
            .isDisabled = false, .showsPressedBackground = false, .feedback = TarvikFeedback::press});
}

// The title keeps to one line, so the row stays near its minimum of 52. The content shape comes
// after the padding and the frame so that it covers them too: the empty space beside the title
// reacts to a tap as well.
View sidebarActionRow(const std::string& icon, const std::string& title, std::function<void()> action,
                      const ViewContext& context)
{
    View label = HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                        {SystemImage(icon).frame({.width = 22, .height = 22}),
                         Text(title).font(Typography::rowTitle()).lineLimit(1), Spacer(8)})
                     .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                     .padding(Edge::horizontal, 20)
                     .frame({.minHeight = 52})
                     .contentShape(Rectangle());
    return sidebarRowButton(std::move(action), label);
}

// Unlike the action row, the title has no line limit: a long translation or a large text size
// wraps, and the row grows beyond its minimum height of 56 instead of cutting the title off.
View sidebarDestinationRow(const std::string& icon, const std::string& title, std::function<void()> action,
                           const ViewContext& context)
{
    View label = HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                        {SystemImage(icon).font(Font::system(22)).frame({.width = 28, .height = 28}),
                         Text(title).font(Font::system(17, Font::Weight::semibold)).lineLimit(std::nullopt), Spacer(0)})
                     .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                     .padding(Edge::horizontal, 20)
                     .frame({.minHeight = 56})
                     .contentShape(Rectangle());
    return sidebarRowButton(std::move(action), label);
}

// Takes a localization key, not a finished text; passing a title that is already translated would
// look it up a second time.
View sidebarSectionTitle(const std::string& key, const ViewContext& context)
{
    return Text(TarvikL10n::s(key))
        .font(Font::system(17, Font::Weight::semibold))
        .foregroundColor(tarvik::themed(context, Colors::textSecondary()));
}

View sidebarPinMark(double size, const ViewContext& context)
{
    return SystemImage("pin.fill")
        .font(Font::system(size, Font::Weight::semibold))
        .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
        .accessibilityHidden(true);
}

// One past chat's row. It compares by what it shows, so a row whose chat stays listed keeps its
// evaluated views, their layout and their drawing while the search around it changes. Its actions
// go through the sidebar's reach, which is as the sidebar was last evaluated.
struct SidebarHistoryRow {
    std::shared_ptr<const TarvikSidebar::State::HistoryReach> reach;
    TarvikHistoryEntry entry;
    bool accessibilitySize = false;
    Color primary;
    Color secondary;
    Color separator;

    // Member by member, with the reach compared by address and not by the callbacks in it, which
    // have no comparison. The reach therefore has to stay the same object between evaluations, as
    // a new one each time would make every row count as changed. The entry counts whole, so a new
    // time also makes a row differ although the time is not drawn.
    friend bool operator==(const SidebarHistoryRow&, const SidebarHistoryRow&) = default;

    struct Action {
        std::string title;
        std::string symbol;
        ButtonRole role;
        std::function<void()> perform;
    };

    // The one source for both the ellipsis menu and the accessibility actions, so the two offer
    // the same things in the same order. The closures copy the reach pointer and the entry and do
    // not hold the row, which may be gone when they run.
    std::vector<Action> actions() const
    {
        return {
            {TarvikL10n::s(entry.isPinned ? "sidebar.history.unpin" : "sidebar.history.pin"),
             entry.isPinned ? "pin.slash" : "pin", ButtonRole::none,
             [reach = reach, entry = entry] {
                 // Calling an empty std::function throws, so an owner that gave no action callback
                 // gets no report. Pin is sent for both directions; the owner tells them apart by
                 // the entry's isPinned, which is still the state before the change.
                 if (reach->onHistoryAction)
                     reach->onHistoryAction(entry, TarvikHistoryAction::pin());
             }},
            {TarvikL10n::s("sidebar.history.rename"), "pencil", ButtonRole::none,
             [reach = reach, entry = entry] {
                 // The text goes in before the candidate, because setting the candidate is what
                 // opens the alert; the other way round the alert could come up with the text left
                 // from an earlier rename.
                 reach->renameText.set(entry.title);
                 reach->renameCandidate.set(entry);
             }},
            {TarvikL10n::s("sidebar.history.delete"), "trash", ButtonRole::destructive,
             [reach = reach, entry = entry] { reach->deleteCandidate.set(entry); }},
        };
    }

    // Builds the pin mark, the title and the platform glyph as one line of parts. The pin and the
    // glyph take the secondary colour themselves, while the title sets none and gets the primary
    // one that body puts on the whole label.
    View title(int lineLimit) const
    {
        std::vector<View> parts;
        if (entry.isPinned)
            parts.push_back(SystemImage("pin.fill")
                                .font(Font::system(12, Font::Weight::semibold))
                                .foregroundColor(secondary)
                                .accessibilityHidden(true));
        parts.push_back(Text(entry.title).font(Font::system(17, Font::Weight::semibold)).lineLimit(lineLimit));
        // The key is put together from the platform's raw name: a raw name of abc would look up
        // platform.abc.title. A new platform therefore needs its string under that pattern, or the
        // glyph has no proper spoken label.
        const std::string titleKey = "platform." + std::string(tarvik::rawName(entry.platform)) + ".title";
        parts.push_back(
            View(TarvikPlatformGlyph{entry.platform, secondary, 14}).accessibilityLabel(TarvikL10n::s(titleKey)));
        return HStack({.alignment = VerticalAlignment::firstTextBaseline, .spacing = 4}, std::move(parts))
            .frame({.maxWidth = infinity, .alignment = Alignment::leading});
    }

    // Gets no ViewContext, so colours and text size have to come in through the fields. That also
    // keeps the comparison honest: a new input that changes the look needs a field of its own,
    // otherwise two rows that should look different compare equal.
    View body() const
    {
        // The label has no trailing padding because the menu's 44 wide square follows it and forms
        // the trailing end of the row. At accessibility sizes a title may take 3 lines, otherwise
        // 2.
        View label = accessibilityElementCombiningChildren(title(accessibilitySize ? 3 : 2))
                         .foregroundColor(primary)
                         .padding(EdgeInsets{.top = 4, .leading = 20, .bottom = 4, .trailing = 0})
                         .frame({.minHeight = 52})
                         .contentShape(Rectangle());
        View main = sidebarRowButton([reach = reach, entry = entry] { reach->onHistory(entry); }, label);
        std::vector<View> items;
        // The temporary list lives until the loop ends, and each perform is copied twice, once
        // into the accessibility action and once into the menu item, so both work on their own
        // after this method returns.
        for (Action& action : actions()) {
            main = main.accessibilityAction(action.title, action.perform);
            items.push_back(sidebarMenuItem(action.title, action.symbol, action.role, action.perform));
        }
        View shown = HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                            {main, ellipsisMenuOf(std::move(items))});
        // Only the accessibility sizes get the line. It is drawn over the bottom edge, inset by
        // the same 20 as the title.
        if (!accessibilitySize)
            return shown;
        return shown.overlay(Rectangle().fill(separator).frame({.height = 1}).padding(Edge::leading, 20),
                             Alignment::bottom);
    }

    // Does the same as sidebarEllipsisMenu but takes the colour from the row's field, since there
    // is no context here to ask for the theme.
    View ellipsisMenuOf(std::vector<View> items) const
    {
        View dots = SystemImage("ellipsis")
                        .font(Font::system(15, Font::Weight::semibold))
                        .foregroundColor(secondary)
                        .frame({.width = 44, .height = 44})
                        .contentShape(Rectangle());
        return Menu(dots, std::move(items)).accessibilityLabel(TarvikL10n::s("sidebar.history.actions.label"));
    }
};

// Of the 20 samples 6 carry a tool, and filteredHistoryIndices leaves those out, so a sidebar
// given this list shows 14 chats. None is pinned, so they appear in the order written here.
std::vector<TarvikHistoryEntry> makeSidebarSampleHistory()
{
    const struct {
        const char* title;
        const char* time;
        std::optional<TarvikTool> tool;
    } samples[] = {
        {"Habit tracker weekly streak card", "2m", std::nullopt},
        {"Habit tracker onboarding rewrite", "18m", std::nullopt},
        {"Habit tracker paywall experiment", "1h", std::nullopt},
        {"Habit tracker widget, small size", "3h", std::nullopt},
        {"Habit tracker CSV import screen", "Yesterday", std::nullopt},
        {"Habit tracker dark mode pass", "Yesterday", std::nullopt},
        {"Coffee shop landing page", "Tue", std::nullopt},
        {"Investor deck, seed round", "Tue", TarvikTool::presentation},
        {"Product manager resume", "Mon", TarvikTool::resume},
        {"Chess clock with increment", "Mon", std::nullopt},
        {"Wedding site RSVP form", "Sun", std::nullopt},
        {"Meditation timer, ambient", "Sun", TarvikTool::music},
        {"Recipe box with tags", "12 Jul", std::nullopt},
        {"Standup notes summariser", "11 Jul", TarvikTool::docs},
        {"Bike route elevation chart", "9 Jul", std::nullopt},
        {"Invoice generator for freelance", "9 Jul", std::nullopt},
        {"Plant watering reminders", "4 Jul", std::nullopt},
        {"Reading list with highlights", "2 Jul", TarvikTool::research},
        {"Expense split for trips", "28 Jun", std::nullopt},
        {"Portfolio case study page", "26 Jun", TarvikTool::image},
    };
    // One id per sample, drawn together; ids[index] below relies on getting as many ids as there
    // are samples.
    const std::vector<tarvik::Uuid> ids = tarvik::Uuid::random(std::size(samples));
    std::vector<TarvikHistoryEntry> entries;
    for (std::size_t index = 0; index < std::size(samples); ++index)
        entries.emplace_back(ids[index], samples[index].title, samples[index].time, false, TarvikPlatform::ios,
                             samples[index].tool);
    return entries;
}

// Works on its own copy, so the caller's list keeps its order. The partition is stable: a, b
// pinned, c, d pinned becomes b, d, a, c, with the owner's order kept inside each half.
// std::partition would promise no order there.
template <class T>
std::vector<T> sidebarPinnedFirst(std::vector<T> kept)
{
    std::stable_partition(kept.begin(), kept.end(), [](const T& item) { return item.isPinned; });
    return kept;
}

} // namespace

const std::vector<TarvikHistoryEntry>& TarvikSidebar::sampleHistory()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and the random ids are the same at every call. Building anew would give the rows new
    // identities each time.
    static const std::vector<TarvikHistoryEntry> entries = makeSidebarSampleHistory();
    return entries;
}

// Returns copies, pinned first. The early return spares preparing a search when there is nothing
// to look for. body passes a query that is already trimmed; trimming it again changes nothing, and
// other callers may pass the raw text.
std::vector<TarvikProject> TarvikSidebar::filteredProjects(std::string_view searchText) const
{
    const std::string query = sidebarQuery(searchText);
    if (query.empty())
        return sidebarPinnedFirst(projects);
    tarvik::text::LocalizedSearch search(query);
    std::vector<TarvikProject> kept;
    for (const TarvikProject& project : projects)
        if (search.foundIn(project.name))
            kept.push_back(project);
    return sidebarPinnedFirst(std::move(kept));
}

// The same choice and order as filteredHistoryIndices, but as copied entries. body uses the
// positions instead, which spares copying the strings of a long history at every keystroke.
std::vector<TarvikHistoryEntry> TarvikSidebar::filteredHistory(std::string_view searchText) const
{
    std::vector<TarvikHistoryEntry> kept;
    for (const std::size_t index : filteredHistoryIndices(searchText))
        kept.push_back(history[index]);
    return kept;
}

std::vector<std::size_t> TarvikSidebar::filteredHistoryIndices(std::string_view searchText) const
{
    const std::string query = sidebarQuery(searchText);
    // Prepared once for the whole list: a keystroke looks through thousands of titles.
    tarvik::text::LocalizedSearch search(query);
    std::vector<std::size_t> kept;
    // A chat that belongs to a tool is passed over whatever the search says. The tool is checked
    // first, so its title is not searched at all.
    for (std::size_t index = 0; index < history.size(); ++index)
        if (!history[index].tool && search.foundIn(history[index].title))
            kept.push_back(index);
    // Moves positions, not entries: with chats 1 and 3 pinned, 0, 1, 2, 3 becomes 1, 3, 0, 2. The
    // positions point into the history member as it is now and mean nothing for a list that
    // differs from it.
    std::stable_partition(kept.begin(), kept.end(), [&](std::size_t index) { return history[index].isPinned; });
    return kept;
}

// Despite its name it also answers true when there are no projects but at least one chat without a
// tool. Chats with a tool do not count, since the history list would not show them: an owner with
// only such chats gets the empty state and a disabled search field.
bool TarvikSidebar::hasProjects() const
{
    return !projects.empty() ||
           std::any_of(history.begin(), history.end(), [](const TarvikHistoryEntry& entry) { return !entry.tool; });
}

bool TarvikSidebar::noResults(std::string_view searchText) const
{
    const std::string query = sidebarQuery(searchText);
    if (query.empty())
        return false;
    // Stops at the first match instead of building both lists.
    tarvik::text::LocalizedSearch search(query);
    // Has to use the same tests as the two filters, the tool check included, or its answer would
    // differ from the lists on screen. The history is looked through only when no project matched.
    return std::none_of(projects.begin(), projects.end(),
                        [&](const TarvikProject& project) { return search.foundIn(project.name); }) &&
           std::none_of(history.begin(), history.end(),
                        [&](const TarvikHistoryEntry& entry) { return !entry.tool && search.foundIn(entry.title); });
}

View TarvikSidebar::accountBlock(const ViewContext& context) const
{
    std::vector<View> lines{
        Text(accountName).font(Typography::rowTitle()).foregroundColor(tarvik::themed(context, Colors::textPrimary()))};
    // Without a subtitle the line is left out altogether, so the name stands centred beside the
    // picture instead of above an empty line.
    if (!accountSubtitle.empty())
        lines.push_back(Text(accountSubtitle)
                            .font(Typography::caption())
                            .foregroundColor(tarvik::themed(context, Colors::textSecondary())));
    View label = HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                        {View(TarvikAvatar{accountName, accountPictureURL, 38}),
                         VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(lines)),
                         Spacer(8)})
                     .padding(Edge::horizontal, 20)
                     .frame({.minHeight = 52})
                     .contentShape(Rectangle());
    // The button gets its own copy of the callback and not a pointer to this sidebar, so a press
    // does not depend on this object still being there. The other blocks do the same.
    const auto choose = onDestination;
    return sidebarRowButton([choose] { choose(TarvikSidebarDestination::settings); },
                            accessibilityElementCombiningChildren(label))
        .accessibilityLabel(TarvikL10n::s("sidebar.account.label", {accountName}))
        .accessibilityHint(TarvikL10n::s("sidebar.account.hint"));
}

View TarvikSidebar::footerBlock(const State& state, const ViewContext& context) const
{
    (void)context;
    // The same test by which body picks the empty state, so the search field is dimmed and
    // disabled exactly when there are no lists to search.
    const bool enabled = hasProjects();
    View search = View(TarvikSearchField{state.searchText, TarvikL10n::s("sheet.search.placeholder")})
                      .disabled(!enabled)
                      .opacity(enabled ? 1.0 : 0.5);
    View label = HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                        {SystemImage("square.and.pencil"), Text(TarvikL10n::s("sidebar.newchat"))})
                     .font(Font::system(16, Font::Weight::semibold))
                     .foregroundColor(Color::white)
                     .padding(Edge::horizontal, 12)
                     .frame({.height = 46})
                     .contentShape(Capsule());
    const auto newChat = onNewChat;
    View newChatButton = tarvikActionGlass(
        Button([newChat] { newChat(); }, label).buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press)));
    return HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                  {search, newChatButton.accessibilityLabel(TarvikL10n::s("sidebar.newchat.label"))})
        .padding(Edge::horizontal, 20);
}

View TarvikSidebar::destinationsBlock(const State& state, const ViewContext& context) const
{
    const auto choose = onDestination;
    // Makes the press action for one destination. Each closure carries its own copy of the
    // callback, so it outlives this method.
    const auto to = [choose](TarvikSidebarDestination destination) {
        return [choose, destination] { choose(destination); };
    };
    const auto newAgent = onNewAgent;
    const auto newTeam = onNewTeam;
    std::vector<View> rows{
        sidebarDestinationRow(
            "person.badge.plus", TarvikL10n::s("sidebar.item.newagent"), [newAgent] { newAgent(); }, context),
        sidebarDestinationRow(
            "person.2", TarvikL10n::s("sidebar.item.newteam"), [newTeam] { newTeam(); }, context),
        sidebarDestinationRow("bubble.left.and.text.bubble.right", TarvikL10n::s("sidebar.item.chats"),
                              to(TarvikSidebarDestination::chats), context),
    };
    // Collapsed, the block has 4 rows: new agent, new team, chats and the toggle. Expanded, 5 more
    // come in before the toggle, which makes 9, and the toggle stays last with its title and
    // symbol switched.
    const bool more = state.showingMore.get();
    if (more) {
        rows.push_back(sidebarDestinationRow("gauge.with.dots.needle.bottom.50percent",
                                             TarvikL10n::s("sidebar.item.core"), to(TarvikSidebarDestination::core),
                                             context));
        rows.push_back(sidebarDestinationRow("globe", TarvikL10n::s("sidebar.item.world"),
                                             to(TarvikSidebarDestination::world), context));
        rows.push_back(sidebarDestinationRow("square.dashed", TarvikL10n::s("sidebar.item.system"),
                                             to(TarvikSidebarDestination::system), context));
        rows.push_back(sidebarDestinationRow("star", TarvikL10n::s("sidebar.item.design"),
                                             to(TarvikSidebarDestination::design), context));
        rows.push_back(sidebarDestinationRow("text.book.closed", TarvikL10n::s("sidebar.item.skills"),
                                             to(TarvikSidebarDestination::skills), context));
    }
    // The binding is captured, not the value of more, so the press flips the flag as it stands at
    // that moment. The write is inside withAnimation because that is what makes the change of rows
    // animate.
    const auto showingMore = state.showingMore;
    rows.push_back(sidebarDestinationRow(
        more ? "ellipsis.circle.fill" : "ellipsis.circle",
        TarvikL10n::s(more ? "sidebar.item.less" : "sidebar.item.more"),
        [showingMore] { withAnimation(TarvikMotion::snap, [&] { showingMore.set(!showingMore.get()); }); }, context));
    return accessibilityElementContainingChildren(
        VStack({.alignment = HorizontalAlignment::center, .spacing = 4}, std::move(rows)).padding(Edge::bottom, 12));
}

// Pin reports to the owner directly, while rename and delete only set the project candidates that
// withDialogs watches. The closures hold a copy of the project as it was drawn, so they act on
// what the person saw.
View TarvikSidebar::projectRow(const TarvikProject& project, const State& state, const ViewContext& context) const
{
    std::vector<View> name;
    if (project.isPinned)
        name.push_back(sidebarPinMark(11, context));
    name.push_back(Text(project.name).font(Typography::rowTitle()).lineLimit(1));
    View label = HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                        {View(TarvikProjectMark(project.kind, project.iconData, 24)),
                         HStack({.alignment = VerticalAlignment::center, .spacing = 4}, std::move(name)), Spacer(8)})
                     .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                     .padding(Edge::leading, 20)
                     .frame({.minHeight = 52})
                     .contentShape(Rectangle());
    const auto open = onProject;
    const auto report = onProjectAction;
    const auto renameText = state.renameProjectText;
    const auto renameCandidate = state.renameProjectCandidate;
    const auto deleteCandidate = state.deleteProjectCandidate;
    std::vector<View> items{
        sidebarMenuItem(TarvikL10n::s(project.isPinned ? "sidebar.history.unpin" : "sidebar.history.pin"),
                        project.isPinned ? "pin.slash" : "pin", ButtonRole::none,
                        [report, project] { report(project, TarvikProjectAction{TarvikProjectAction::Pin{}}); }),
        sidebarMenuItem(TarvikL10n::s("sidebar.history.rename"), "pencil", ButtonRole::none,
                        [renameText, renameCandidate, project] {
                            // Text before candidate, as in the history rows: the candidate opens
                            // the alert, and its field should already hold the present name.
                            renameText.set(project.name);
                            renameCandidate.set(project);
                        }),
        sidebarMenuItem(TarvikL10n::s("sidebar.history.delete"), "trash", ButtonRole::destructive,
                        [deleteCandidate, project] { deleteCandidate.set(project); }),
    };
    return HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                  {sidebarRowButton([open, project] { open(project); }, label),
                   sidebarEllipsisMenu(std::move(items), TarvikL10n::s("sidebar.project.actions.label"), context)});
}

View TarvikSidebar::projectsBlock(const State& state, std::vector<TarvikProject> shown,
                                  const ViewContext& context) const
{
    // Read once for the chevron, the spoken state and the rows, so the three agree within an
    // evaluation. The header's action reads the flag afresh through the binding when pressed.
    const bool expanded = state.projectsExpanded.get();
    const auto flag = state.projectsExpanded;
    View header = Button([flag] { withAnimation(TarvikMotion::snap, [&] { flag.set(!flag.get()); }); },
                         HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                                {sidebarSectionTitle("sidebar.section.projects", context),
                                 SystemImage(expanded ? "chevron.up" : "chevron.down")
                                     .font(Font::system(12, Font::Weight::semibold))
                                     .foregroundColor(tarvik::themed(context, Colors::textSecondary())),
                                 Spacer(0)})
                             .padding(Edge::horizontal, 20)
                             .frame({.minHeight = 36})
                             .contentShape(Rectangle()))
                      .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                      .accessibilityValue(TarvikL10n::s(expanded ? "sidebar.projects.state.expanded"
                                                                 : "sidebar.projects.state.collapsed"));
    std::vector<View> parts{header};
    if (expanded) {
        std::vector<View> rows;
        // The row for a new project is not a search result, so it goes away while a search runs.
        // The text is trimmed first, so a field with only spaces still shows it.
        if (sidebarQuery(state.searchText.get()).empty()) {
            const auto newProject = onNewProject;
            rows.push_back(sidebarActionRow(
                "plus", TarvikL10n::s("sidebar.projects.new"),
                [newProject] {
                    if (newProject)
                        newProject();
                },
                context));
        }
        // The id ties a row to its project and not to its place, so a project that moves up
        // because it was pinned or because others were filtered out is still known as the same
        // row.
        for (const TarvikProject& project : shown)
            rows.push_back(projectRow(project, state, context).id(project.id().string()));
        parts.push_back(VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(rows)));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(parts)).padding(Edge::bottom, 8);
}

View TarvikSidebar::historyBlock(const State& state, std::vector<std::size_t> shown, const ViewContext& context) const
{
    // A pattern for every row: the theme colours and the text size are worked out once here, where
    // the context is at hand, because the rows are built later without it. The blank entry is a
    // placeholder that the builder below replaces before a row is used.
    SidebarHistoryRow shape{
        .reach = state.historyReach,
        .entry = TarvikHistoryEntry({}, "", "", false, TarvikPlatform::ios, std::nullopt),
        .accessibilitySize = isAccessibilitySize(state.dynamicTypeSize),
        .primary = tarvik::themed(context, Colors::textPrimary()),
        .secondary = tarvik::themed(context, Colors::textSecondary()),
        .separator = tarvik::themed(context, Colors::separator()),
    };
    View header = HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                         {sidebarSectionTitle("sidebar.section.history", context), Spacer(0)})
                      .padding(Edge::horizontal, 20)
                      .padding(Edge::bottom, 2);
    // The rows share the history and the one filtered list of its positions: only the rows in view
    // are built, and nothing copies the entries again.
    const auto entries = state.history;
    // Two steps lead from a row to its chat: with positions 4, 0, 2 the first row shows
    // entries[4]. Both lists are held by shared pointer, so rows built later, while scrolling,
    // still read the pair that belongs together.
    const auto positions = std::make_shared<const std::vector<std::size_t>>(std::move(shown));
    View list = LazyVStack(
        {.alignment = HorizontalAlignment::center, .spacing = 0},
        {ForEachIndexed(
            positions->size(),
            [entries, positions](std::size_t index) { return (*entries)[(*positions)[index]].id.string(); },
            [entries, positions, shape](std::size_t index) {
                // Copies the pattern and then one entry, so the strings of a chat are copied only
                // when its row is built.
                SidebarHistoryRow row = shape;
                row.entry = (*entries)[(*positions)[index]];
                return View(std::move(row));
            })});
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, {header, list});
}

// Stands in place of both sections when hasProjects is false. The button checks its callback
// first, so it does nothing when the owner gave none.
View TarvikSidebar::emptyState(const ViewContext& context) const
{
    const auto newProject = onNewProject;
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 12},
                  {Text(TarvikL10n::s("sidebar.empty.title")).font(Typography::rowTitle()),
                   Text(TarvikL10n::s("sidebar.empty.body"))
                       .font(Typography::sectionLabel())
                       .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                       .multilineTextAlignment(TextAlignment::center),
                   View(TarvikChip{.title = TarvikL10n::s("sidebar.empty.action"),
                                   .icon = SystemImage("plus"),
                                   .isSelected = true,
                                   .isDisabled = false,
                                   .feedback = TarvikFeedback::press,
                                   .action =
                                       [newProject] {
                                           if (newProject)
                                               newProject();
                                       }})})
        .frame({.maxWidth = infinity})
        .padding(EdgeInsets{.top = 48, .leading = 24, .bottom = 48, .trailing = 24});
}

View TarvikSidebar::searchEmptyState(const ViewContext& context) const
{
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 4},
                  {Text(TarvikL10n::s("sidebar.search.empty.title"))
                       .font(Typography::rowTitle())
                       .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                   Text(TarvikL10n::s("sidebar.search.empty.body"))
                       .font(Typography::sectionLabel())
                       .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                       .multilineTextAlignment(TextAlignment::center)})
        .frame({.maxWidth = infinity})
        .padding(EdgeInsets{.top = 48, .leading = 24, .bottom = 48, .trailing = 24});
}

// Hangs the dialogs on the whole frame and not on the rows, so a dialog does not depend on its row
// still being listed or in view. Each one is shown while its candidate holds a value.
View TarvikSidebar::withDialogs(View frame, const State& state) const
{
    const auto historyAction = onHistoryAction;
    const auto projectAction = onProjectAction;
    const auto deleteCandidate = state.deleteCandidate;
    const auto deleteProjectCandidate = state.deleteProjectCandidate;
    const auto renameCandidate = state.renameCandidate;
    const auto renameText = state.renameText;
    const auto renameProjectCandidate = state.renameProjectCandidate;
    const auto renameProjectText = state.renameProjectText;
    const auto unavailableReason = state.unavailableReason;
    const std::string cancel = TarvikL10n::s("common.cancel");
    const std::string remove = TarvikL10n::s("sidebar.history.delete");
    const std::string save = TarvikL10n::s("common.save");
    const std::string field = TarvikL10n::s("sidebar.history.rename.field");
    // The platform lets a dialog go before it runs the pressed button's action, and letting it go
    // clears the candidate; so each button keeps the candidate the dialog was shown for.
    const auto entryToDelete = deleteCandidate.get();
    // Setting a candidate evaluates the sidebar again, and these copies are taken then. For chat
    // A: the menu sets A, this evaluation copies A, the press closes the dialog and empties the
    // binding, and the action still reports A from its copy.
    const auto projectToDelete = deleteProjectCandidate.get();
    const auto entryToRename = renameCandidate.get();
    const auto projectToRename = renameProjectCandidate.get();
    return frame
        .confirmationDialog(
            TarvikL10n::s("sidebar.history.delete.confirm"), sidebarPresence(deleteCandidate),
            {AlertButton{remove, ButtonRole::destructive,
                         [historyAction, deleteCandidate, entryToDelete] {
                             if (entryToDelete && historyAction)
                                 historyAction(*entryToDelete, TarvikHistoryAction::remove());
                             // Usually empty by now, since closing the dialog cleared it; setting
                             // it again does no harm and keeps the dialog from staying up should
                             // the action run first.
                             deleteCandidate.set(std::nullopt);
                         }},
             AlertButton{cancel, ButtonRole::cancel, [deleteCandidate] { deleteCandidate.set(std::nullopt); }}},
            {}, Visibility::visible)
        .confirmationDialog(TarvikL10n::s("sidebar.project.delete.confirm"), sidebarPresence(deleteProjectCandidate),
                            {AlertButton{remove, ButtonRole::destructive,
                                         [projectAction, deleteProjectCandidate, projectToDelete] {
                                             if (projectToDelete)
                                                 projectAction(*projectToDelete,
                                                               TarvikProjectAction{TarvikProjectAction::Delete{}});
                                             deleteProjectCandidate.set(std::nullopt);
                                         }},
                             AlertButton{cancel, ButtonRole::cancel,
                                         [deleteProjectCandidate] { deleteProjectCandidate.set(std::nullopt); }}},
                            {}, Visibility::visible)
        .alert(TarvikL10n::s("sidebar.history.rename.title"), sidebarPresence(renameCandidate),
               AlertTextField{field, renameText},
               {AlertButton{save, ButtonRole::none,
                            [historyAction, renameCandidate, renameText, entryToRename] {
                                // Read at the press and not with the copies above, because the
                                // person types after the alert was built. A draft of spaces alone
                                // reports nothing and the alert closes as with Cancel; a title
                                // with spaces around it is reported without them.
                                const std::string title = sidebarQuery(renameText.get());
                                if (entryToRename && !title.empty() && historyAction)
                                    historyAction(*entryToRename, TarvikHistoryAction::rename(title));
                                renameCandidate.set(std::nullopt);
                            }},
                AlertButton{cancel, ButtonRole::cancel, [renameCandidate] { renameCandidate.set(std::nullopt); }}})
        .alert(TarvikL10n::s("sidebar.project.rename.title"), sidebarPresence(renameProjectCandidate),
               AlertTextField{field, renameProjectText},
               {AlertButton{save, ButtonRole::none,
                            [projectAction, renameProjectCandidate, renameProjectText, projectToRename] {
                                const std::string name = sidebarQuery(renameProjectText.get());
                                // The same rule as for chats: an empty name is dropped without a
                                // report, which keeps the owner from having to check for one.
                                if (projectToRename && !name.empty())
                                    projectAction(*projectToRename,
                                                  TarvikProjectAction{TarvikProjectAction::Rename{name}});
                                renameProjectCandidate.set(std::nullopt);
                            }},
                AlertButton{cancel, ButtonRole::cancel,
                            [renameProjectCandidate] { renameProjectCandidate.set(std::nullopt); }}})
        .alert(unavailableReason.get().value_or(""), sidebarPresence(unavailableReason),
               {AlertButton{cancel, ButtonRole::cancel, [unavailableReason] { unavailableReason.set(std::nullopt); }}});
}

View TarvikSidebar::body(ViewContext& context) const
{
    // Each string names a piece of state that lasts between evaluations, and the value beside it
    // is where that state starts: projects expanded, the extra destinations hidden, no dialog
    // open. The names have to stay different from one another. The two null pointers at the end
    // are filled in below, before any block reads them.
    State state{
        .projectsExpanded = context.state<bool>("projectsExpanded", true),
        .showingMore = context.state<bool>("showingMore", false),
        .deleteCandidate = context.state<std::optional<TarvikHistoryEntry>>("deleteCandidate", std::nullopt),
        .renameCandidate = context.state<std::optional<TarvikHistoryEntry>>("renameCandidate", std::nullopt),
        .renameText = context.state<std::string>("renameText", ""),
        .deleteProjectCandidate = context.state<std::optional<TarvikProject>>("deleteProjectCandidate", std::nullopt),
        .renameProjectCandidate = context.state<std::optional<TarvikProject>>("renameProjectCandidate", std::nullopt),
        .renameProjectText = context.state<std::string>("renameProjectText", ""),
        .searchText = context.state<std::string>("searchText", ""),
        .unavailableReason = context.state<std::optional<std::string>>("unavailableReason", std::nullopt),
        .dynamicTypeSize = context.env<DynamicTypeSizeKey>(),
        .historyReach = nullptr,
        .history = nullptr,
    };
    // Has to come after the bindings are made, as it copies three of them. The values go in by
    // position, in the order HistoryReach declares them. Rows hold the pointer returned here, so
    // it is through this update that they reach new callbacks without being built again.
    state.historyReach = context.latest("historyReach",
                                        State::HistoryReach{onHistory, onHistoryAction, state.renameCandidate,
                                                            state.renameText, state.deleteCandidate});
    using SharedHistory = std::shared_ptr<const std::vector<TarvikHistoryEntry>>;
    // Held in a box that is refreshed in place: setting the state would evaluate the sidebar again.
    const auto kept = context
                          .lazyState<std::shared_ptr<SharedHistory>>("sharedHistory",
                                                                     [] { return std::make_shared<SharedHistory>(); })
                          .get();
    // Compares the entries by value, so an owner that hands an equal history at each evaluation
    // causes no copy. On a difference a new list takes the old one's place and the old one is left
    // unchanged, because rows from an earlier evaluation may still read it through their own
    // pointer.
    if (!*kept || **kept != history)
        *kept = std::make_shared<const std::vector<TarvikHistoryEntry>>(history);
    // From here on the shared list equals the history member. historyBlock relies on that: the
    // positions are worked out from the member but looked up in this copy, so this step must not
    // be skipped or moved below the blocks.
    state.history = *kept;
    std::vector<View> middle{destinationsBlock(state, context)};
    if (!hasProjects()) {
        middle.push_back(emptyState(context));
    } else {
        // Each list is filtered once a keystroke; the no-results check reads the same lists.
        const std::string query = sidebarQuery(state.searchText.get());
        std::vector<TarvikProject> shownProjects = filteredProjects(query);
        std::vector<std::size_t> shownHistory = filteredHistoryIndices(query);
        // The message for an empty search needs a real query. Without one both sections are shown,
        // so the projects header and the row for a new project remain even when there are only
        // chats.
        if (!query.empty() && shownProjects.empty() && shownHistory.empty())
            middle.push_back(searchEmptyState(context));
        else
            middle.push_back(Group({projectsBlock(state, std::move(shownProjects), context),
                                    historyBlock(state, std::move(shownHistory), context)}));
    }
    // Only the middle scrolls. The account row and the footer with the search field stand outside
    // the scroll view, so the field stays in reach however long the history is.
    View frame = VStack(
                     {.alignment = HorizontalAlignment::leading, .spacing = 0},
                     {accountBlock(context).padding(Edge::bottom, 8),
                      ScrollView(ScrollViewOptions{.axis = Axis::vertical, .showsIndicators = true},
                                 VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(middle))),
                      footerBlock(state, context).padding(Edge::top, 8)})
                     .padding(EdgeInsets{.top = 8, .leading = 0, .bottom = 16, .trailing = 0});
    return withDialogs(frame, state);
}
