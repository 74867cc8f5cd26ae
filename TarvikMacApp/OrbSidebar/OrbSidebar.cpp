/*
 * Builds the main sidebar: a title, a few action rows, a scrolling list of agents and teams with
 * their chats, and the profile bar. The body gathers the view state into one `Local` and hands it
 * down, and the list reads from it, once per build, the marks that chat rows compare their ids
 * with. Each group has a string key, an agent's id or "team:" with the team's id, and that key
 * serves the expanded set, the selection and the model's lookups alike. Clicks change the model,
 * the shared selection or the local state, and the rows are built from those values.
 */
#include "TarvikMacApp/OrbSidebar/OrbSidebar.hpp"

#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/AgentArt/TeamFace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbSidebar/OrbProfileBar.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbRowParts.hpp"
#include "TarvikMacApp/OrbTheme/OrbSidebarRow.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/RoleButton.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;

namespace {

// The prefix keeps the separator's identity apart from the header of the same group, which carries
// the same key behind "header:".
View sidebarSeparator(const std::string& key)
{
    return Rectangle()
        .fill(Dad::hairline)
        .frame({.height = 1})
        .padding(EdgeInsets{.top = 3, .leading = 8, .bottom = 3, .trailing = 8})
        .id("separator:" + key);
}

// A caption under an open group, inset to line up with the chat titles.
View sidebarGroupCaption(const std::string& text)
{
    return Text(text)
        .font(Dad::Font::rowSub)
        .foregroundColor(Dad::inkTertiary)
        .padding(EdgeInsets{.top = 4, .leading = 50, .bottom = 4, .trailing = 10})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

} // namespace

// Opens a closed group and closes an open one. `erase` returns how many keys it removed, so 0
// means the group was closed and its key goes in: {"orb"} toggled with "orb" becomes empty, and
// toggled again is {"orb"}.
void TarvikOrbSidebar::toggle(const std::string& key, const Local& local)
{
    std::set<std::string> expanded = local.expanded.get();
    if (!expanded.erase(key))
        expanded.insert(key);
    // The set is changed as a copy and written back whole, so the change passes through the
    // state's `set`.
    local.expanded.set(std::move(expanded));
}

// A header is marked only while its group is selected and none of the group's chats is the open
// one; otherwise the mark belongs to the chat's row. With no chat open, `open` is empty and equals
// no id, so the selected group's header is marked.
bool TarvikOrbSidebar::headerSelected(const std::string& key, const std::vector<TarvikMacChatSummary>& chats) const
{
    if (selectedAgent.get() != key)
        return false;
    const std::optional<tarvik::Uuid> open = model->openChatID.get();
    return std::none_of(chats.begin(), chats.end(),
                        [&open](const TarvikMacChatSummary& chat) { return chat.id == open; });
}

// These buttons lie over the end of the row, and the filled circle keeps the symbol readable where
// a long title runs beneath it.
View TarvikOrbSidebar::rowButton(const std::string& symbol, const std::string& tooltip, std::function<void()> action)
{
    return Button(std::move(action), SystemImage(symbol)
                                         .font(tarvik::views::Font::system(10, tarvik::views::Font::Weight::medium))
                                         .foregroundColor(Dad::inkSecondary)
                                         .frame({.width = 20, .height = 20})
                                         .background(Circle().fill(Dad::canvas))
                                         .contentShape(Circle()))
        .buttonStyle(PlainButtonStyle{})
        .help(tooltip);
}

// The closure needs only the key and the state handles, not the sidebar, so it stays valid after
// this view value is gone. Agent headers ask for the tooltip, team headers do not.
View TarvikOrbSidebar::disclosure(const std::string& key, bool open, bool withTooltip, const Local& local) const
{
    View button = Button([key, local] { toggle(key, local); },
                         SystemImage(open ? "chevron.down" : "chevron.right")
                             .font(tarvik::views::Font::system(10, tarvik::views::Font::Weight::semibold))
                             .foregroundColor(Dad::inkTertiary)
                             .frame({.width = 18, .height = 18})
                             .contentShape(Rectangle()))
                      .buttonStyle(PlainButtonStyle{});
    return withTooltip ? button.help(open ? "Hide chats" : "Show chats") : button;
}

View TarvikOrbSidebar::chatRows(std::vector<TarvikMacChatSummary> chats, const Local& local,
                                const RowMarks& marks) const
{
    // Rows are identified by the chat's id, so a row keeps its identity when the order changes.
    // The builder holds a copy of the sidebar because it may run after this call has returned.
    return ForEach(
        std::move(chats), [](const TarvikMacChatSummary& chat) { return chat.id.string(); },
        [sidebar = *this, local, marks](const TarvikMacChatSummary& chat) {
            return sidebar.chatRow(chat, local, marks);
        });
}

// Gives one of two rows under the same id: an edit field while this chat is being renamed, else
// the normal row with its hover buttons and context menu.
View TarvikOrbSidebar::chatRow(const TarvikMacChatSummary& chat, const Local& local, const RowMarks& marks) const
{
    TarvikMacModel* owner = model;
    const tarvik::Uuid id = chat.id;
    // `renaming` is optional, and while it is empty it equals no id, so every chat gets its normal
    // row.
    if (marks.renaming == id) {
        const auto draft = local.draft;
        const auto renaming = local.renaming;
        return HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                      {OrbChatDot{false}, TextField("", draft)
                                              .font(Dad::Font::row)
                                              .onSubmit([owner, id, draft, renaming] {
                                                  // " Plans " is stored as "Plans"; a title of nothing
                                                  // but blanks is dropped and the old one stays.
                                                  const std::string title = tarvik::text::trimmingWhitespaceAndNewlines(
                                                      draft.get());
                                                  if (!title.empty())
                                                      owner->renameChat(id, title);
                                                  // Editing ends whether or not a title was stored.
                                                  // The exit command ends it too, without renaming.
                                                  renaming.set(std::nullopt);
                                              })
                                              .onExitCommand([renaming] { renaming.set(std::nullopt); })
                                              .focused(local.renameFocused)})
            .padding(Edge::horizontal, 8)
            .frame({.height = 28})
            .background(RoundedRectangle(7).fill(Dad::fillHover))
            .id(id.string());
    }

    // Fills the draft with the present title before the field appears. There is one draft and one
    // renamed id for the whole sidebar, so starting on a second chat drops unsubmitted text of the
    // first.
    const auto startRename = [local, chat] {
        local.draft.set(chat.title);
        local.renaming.set(chat.id);
        local.renameFocused.set(true);
    };
    // Deletes nothing yet: storing the summary raises the alert in the body, which needs the title
    // as well as the id.
    const auto askDelete = [local, chat] { local.confirmingDelete.set(chat); };
    std::vector<View> trailing{OrbCountBadge{chat.unread}};
    // The rename and delete buttons join the count only on the row under the mouse; the context
    // menu offers both on any row.
    if (marks.hovered == id) {
        trailing.push_back(rowButton("pencil", "Rename", startRename));
        trailing.push_back(rowButton("trash", "Delete", askDelete));
    }
    const auto hoveredChat = local.hoveredChat;
    return View(OrbSidebarRow{.leading = OrbChatDot{chat.unread > 0},
                              .title = chat.title,
                              .selected = marks.open == id,
                              .leadingWidth = 34,
                              .action =
                                  [showChat = showChat, owner, id] {
                                      // Brings the chat page forward before the model opens the
                                      // chat.
                                      showChat();
                                      owner->open(id);
                                  }})
        .overlay(HStack({.alignment = VerticalAlignment::center, .spacing = 2}, std::move(trailing))
                     .padding(Edge::trailing, 8),
                 Alignment::trailing)
        // The leave of one row may come after the enter of the next: it clears only its own row.
        .onHover([hoveredChat, id](bool inside) {
            if (inside)
                hoveredChat.set(id);
            else if (hoveredChat.get() == id)
                hoveredChat.set(std::nullopt);
        })
        .contextMenu({Button("Rename", startRename), Divider(), Button("Delete", ButtonRole::destructive, askDelete)})
        .id(id.string());
}

// Returns exactly two entries in every case, the header and what stands under it: an empty group
// while closed, the chat rows, or a button to start the first chat.
std::vector<View> TarvikOrbSidebar::agentBlock(const std::string& id, const Local& local, const RowMarks& marks) const
{
    const bool open = local.expanded.get().contains(id);
    // The header reads this list for its mark, and `chatRows` takes it over by move further down,
    // so the header must be built first.
    std::vector<TarvikMacChatSummary> chats = model->chats(id);
    const std::string name = TarvikOrbCopy::name(id);
    View header =
        View(OrbSidebarRow{.leading = TarvikAgentFace{id, 34, {}},
                           .title = name,
                           .selected = headerSelected(id, chats),
                           .leadingWidth = 34,
                           .height = 44,
                           .trailing = HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                                              {OrbCountBadge{model->waiting(id)}, disclosure(id, open, true, local)}),
                           .action =
                               [selected = selectedAgent, page = openAgent, id] {
                                   // Selects the agent and sets its page. It neither opens a chat
                                   // nor unfolds the group; unfolding is left to the disclosure
                                   // button.
                                   selected.set(id);
                                   page.set(id);
                               }})
            .id("header:" + id);
    // The empty group holds the second place, so the number of entries does not depend on the
    // group being open.
    if (!open)
        return {std::move(header), Group({})};
    if (!chats.empty())
        return {std::move(header), chatRows(std::move(chats), local, marks)};
    TarvikMacModel* owner = model;
    return {std::move(header), Button(
                                   [showChat = showChat, selected = selectedAgent, owner, id, name] {
                                       // Offered only in an open group without chats, so there is
                                       // no need to expand the group here.
                                       showChat();
                                       selected.set(id);
                                       owner->startChat(id, name);
                                   },
                                   sidebarGroupCaption("Start a chat").contentShape(Rectangle()))
                                   .buttonStyle(PlainButtonStyle{})
                                   .id("start:" + id)};
}

// Keeps the same two-entry shape as an agent's block, but a click on the header leads straight
// into a chat, and a team without chats shows a plain caption instead of a start button.
std::vector<View> TarvikOrbSidebar::teamBlock(const TarvikOrbTeam& team, const Local& local,
                                              const RowMarks& marks) const
{
    // The prefix keeps a team's key apart from the agent ids that share the expanded set and the
    // selection.
    const std::string key = "team:" + team.id.string();
    const bool open = local.expanded.get().contains(key);
    std::vector<TarvikMacChatSummary> chats = model->chats(key);
    TarvikMacModel* owner = model;
    // Only the id is kept for the click, since the list itself is moved into the rows. It is the
    // first chat in the model's order at the time of this build.
    std::optional<tarvik::Uuid> firstChat;
    if (!chats.empty())
        firstChat = chats.front().id;
    View header = View(OrbSidebarRow{.leading = TarvikTeamFace{team.members, 34},
                                     .title = team.name,
                                     .selected = headerSelected(key, chats),
                                     .leadingWidth = 34,
                                     .height = 44,
                                     .trailing = HStack(
                                         {.alignment = VerticalAlignment::center, .spacing = 6},
                                         {OrbCountBadge{model->waiting(key)}, disclosure(key, open, false, local)}),
                                     .action =
                                         [selected = selectedAgent, showChat = showChat, owner, key, name = team.name,
                                          firstChat, expanded = local.expanded] {
                                             // Opens the team's first chat, or starts one under
                                             // the team's key and name when there was none.
                                             selected.set(key);
                                             showChat();
                                             if (firstChat)
                                                 owner->open(*firstChat);
                                             else
                                                 owner->startChat(key, name);
                                             // Inserts instead of toggling: a second click on the
                                             // header leaves the group open, as adding a key
                                             // already in the set changes nothing.
                                             std::set<std::string> keys = expanded.get();
                                             keys.insert(key);
                                             expanded.set(std::move(keys));
                                         }})
                      .id("header:" + key);
    if (!open)
        return {std::move(header), Group({})};
    if (chats.empty())
        return {std::move(header), sidebarGroupCaption("No chats yet").id("none:" + key)};
    return {std::move(header), chatRows(std::move(chats), local, marks)};
}

View TarvikOrbSidebar::header() const
{
    return HStack({.alignment = VerticalAlignment::center, .spacing = 7},
                  {Text("ViruviRedaro")
                       .font(tarvik::views::Font::system(16, tarvik::views::Font::Weight::semibold))
                       .foregroundColor(Dad::ink),
                   Spacer()})
        .padding(EdgeInsets{.top = 34, .leading = 12, .bottom = 14, .trailing = 12});
}

View TarvikOrbSidebar::actions() const
{
    TarvikMacModel* owner = model;
    // Gives the action rows one icon width, so their titles line up.
    const auto actionRow = [](const std::string& symbol, const std::string& title, std::function<void()> action) {
        return View(OrbSidebarRow{
            .leading = OrbRowIcon{symbol}, .title = title, .leadingWidth = 15, .action = std::move(action)});
    };
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 2},
                  {actionRow("plus", "New chat",
                             [showChat = showChat, owner, selected = selectedAgent] {
                                 // Creates no chat itself: it clears the pending and the open chat
                                 // and selects "orb". With no chat open, `headerSelected` then
                                 // marks the "orb" header.
                                 showChat();
                                 owner->pendingChat = std::nullopt;
                                 owner->openChatID = std::nullopt;
                                 selected.set(std::string("orb"));
                             }),
                   actionRow("magnifyingglass", "Search", onSearch),
                   actionRow("square.grid.2x2", "Agent marketplace", showMarketplace),
                   actionRow("person.2", "Team", [owner] { owner->showsTeams = true; })})
        .padding(EdgeInsets{.top = 0, .leading = 8, .bottom = 6, .trailing = 8});
}

View TarvikOrbSidebar::list(const Local& local) const
{
    // Read once for the whole list, so all rows of a build compare with the same renamed, hovered
    // and open chat.
    const RowMarks marks{local.renaming.get(), local.hoveredChat.get(), model->openChatID.get()};
    // Each group gives two entries, so that opening one leaves the entries after it where they were.
    std::vector<View> rows{OrbSectionLabel{"Chats"}};
    // Takes the block by value and moves its views to the end of `rows`.
    const auto append = [&rows](std::vector<View> block) { std::ranges::move(block, std::back_inserter(rows)); };
    append(agentBlock("orb", local, marks));
    // Teams come before hired agents, and each of these groups has a separator ahead of it. With
    // two teams and one hired agent the list has 1 label, 2 entries for "orb" and 3 * 3 for the
    // rest, 12 in all, however many groups are open.
    for (const auto& team : model->teamStore.teams()) {
        rows.push_back(sidebarSeparator("team:" + team.id.string()));
        append(teamBlock(team, local, marks));
    }
    for (const auto& id : model->hiredTeam()) {
        rows.push_back(sidebarSeparator(id));
        append(agentBlock(id, local, marks));
    }
    // The stack is lazy, so rows are made as they scroll into view; their closures therefore own
    // what they use.
    return ScrollView({.showsIndicators = true},
                      LazyVStack({.alignment = HorizontalAlignment::center, .spacing = 2}, std::move(rows))
                          .padding(EdgeInsets{.top = 0, .leading = 8, .bottom = 14, .trailing = 8}));
}

View TarvikOrbSidebar::body(ViewContext& context) const
{
    // Only the "orb" group starts out open. The order of these values must match the order of the
    // fields in `Local`, as they are filled by position.
    const Local local{context.state<std::set<std::string>>("expanded", {"orb"}),
                      context.state<std::optional<tarvik::Uuid>>("renaming", std::nullopt),
                      context.state<std::string>("draft", ""),
                      context.state<std::optional<TarvikMacChatSummary>>("confirmingDelete", std::nullopt),
                      context.state<std::optional<tarvik::Uuid>>("hoveredChat", std::nullopt),
                      context.state<bool>("renameFocused", false)};

    // The one optional summary decides everything about the alert: whether it shows, its title and
    // its delete button.
    const std::optional<TarvikMacChatSummary> doomed = local.confirmingDelete.get();
    const auto confirming = local.confirmingDelete;
    TarvikMacModel* owner = model;
    std::vector<AlertButton> buttons{{"Cancel", ButtonRole::cancel, {}}};
    // Delete goes in front of Cancel and exists only while a chat is waiting for the answer. It
    // holds its own copy of the id, so it does not depend on the state that closing the alert
    // clears.
    if (doomed)
        buttons.insert(buttons.begin(), AlertButton{"Delete", ButtonRole::destructive,
                                                    [owner, id = doomed->id] { owner->deleteChat(id); }});

    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {header(), actions(), list(local), Rectangle().fill(Dad::hairline).frame({.height = 1}),
                   TarvikOrbProfileBar{model}})
        .frame({.width = 244})
        .background(Dad::panelWarm)
        .alert("Delete \u201C" + (doomed ? doomed->title : std::string()) + "\u201D?",
               Binding<bool>([confirming] { return confirming.get().has_value(); },
                             [confirming](bool shown) {
                                 // Closing the alert by either button clears the waiting chat. A
                                 // write of true is ignored, because showing the alert takes a
                                 // chat, which only a delete request supplies.
                                 if (!shown)
                                     confirming.set(std::nullopt);
                             }),
               std::move(buttons), "The conversation goes; anything it wrote to disk stays.");
}
