#pragma once

#include "TarvikMacApp/Library/MacLibrary.hpp"
#include "TarvikMacApp/TeamStore/OrbTeam.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>

class TarvikMacModel;

// The left column of the main window: the application's name, its actions, the person's chats
// grouped by the agent or team they belong to, and the profile bar. Lasting changes go through the
// model or the window's bindings; the sidebar keeps only which groups are open, the rename in
// progress, the chat awaiting delete confirmation and the chat row under the pointer.
struct TarvikOrbSidebar {
    TarvikMacModel* model = nullptr;
    // Shows the chat screen in the window's centre.
    std::function<void()> showChat = [] {};
    // The group key the window addresses while no chat is open.
    tarvik::views::Binding<std::optional<std::string>> selectedAgent;
    // The agent whose page the window shows.
    tarvik::views::Binding<std::optional<std::string>> openAgent;
    std::function<void()> onSearch = [] {};
    // Shows the agent marketplace in the window's centre.
    std::function<void()> showMarketplace = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

private:
    // The view-local state, as bindings into the sidebar's node.
    struct Local {
        tarvik::views::Binding<std::set<std::string>> expanded;
        tarvik::views::Binding<std::optional<tarvik::Uuid>> renaming;
        tarvik::views::Binding<std::string> draft;
        tarvik::views::Binding<std::optional<TarvikMacChatSummary>> confirmingDelete;
        tarvik::views::Binding<std::optional<tarvik::Uuid>> hoveredChat;
        // The rename field takes the keyboard when it appears, so the new name can be typed at once.
        tarvik::views::Binding<bool> renameFocused;
    };
    // What chat rows show besides their chat, read while the sidebar's body runs so that it is
    // drawn anew when one changes, though each row is made only once it scrolls into view.
    struct RowMarks {
        std::optional<tarvik::Uuid> renaming;
        std::optional<tarvik::Uuid> hovered;
        std::optional<tarvik::Uuid> open;
    };

    tarvik::views::View header() const;
    tarvik::views::View actions() const;
    tarvik::views::View list(const Local& local) const;
    // A group's header and what shows under it: its chat rows (made as they scroll into view), a
    // caption when it has none, or nothing while it is closed.
    std::vector<tarvik::views::View> agentBlock(const std::string& id, const Local& local, const RowMarks& marks) const;
    std::vector<tarvik::views::View> teamBlock(const TarvikOrbTeam& team, const Local& local,
                                               const RowMarks& marks) const;
    tarvik::views::View chatRows(std::vector<TarvikMacChatSummary> chats, const Local& local,
                                 const RowMarks& marks) const;
    tarvik::views::View chatRow(const TarvikMacChatSummary& chat, const Local& local, const RowMarks& marks) const;
    tarvik::views::View disclosure(const std::string& key, bool open, bool withTooltip, const Local& local) const;
    // Whether a group's header is highlighted: it is the selected group and none of its chats is open.
    bool headerSelected(const std::string& key, const std::vector<TarvikMacChatSummary>& chats) const;

    static tarvik::views::View rowButton(const std::string& symbol, const std::string& tooltip,
                                         std::function<void()> action);
    static void toggle(const std::string& key, const Local& local);
};
