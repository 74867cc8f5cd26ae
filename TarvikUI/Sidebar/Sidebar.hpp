#pragma once

#include "TarvikUI/Creation/Project.hpp"
#include "TarvikUI/Creation/TeamSummary.hpp"
#include "TarvikUI/Sidebar/HistoryEntry.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The navigation sidebar of the phone-style screens: the account on top, then in a scrolling
// middle the destinations, the projects and the past chats, and a footer with the search field and
// the new-chat button. Everything it shows arrives as inputs and everything the person does leaves
// through a callback; it never changes its lists itself. It draws no background and sets no width:
// the drawer that hosts it gives both.
struct TarvikSidebar {
    using Destination = TarvikSidebarDestination;

    std::string accountName = {};
    std::string accountSubtitle = {};
    std::optional<std::string> accountPictureURL = std::nullopt;
    std::vector<TarvikProject> projects = {};
    // Kept with the view; no block shows teams yet, and nothing calls onTeam.
    std::vector<TarvikTeamSummary> teams = {};
    std::vector<TarvikHistoryEntry> history = {};
    std::function<void(Destination)> onDestination = [](Destination) {};
    std::function<void()> onNewAgent = [] {};
    std::function<void()> onNewTeam = [] {};
    std::function<void(const TarvikTeamSummary&)> onTeam = [](const TarvikTeamSummary&) {};
    // Left out, these two do nothing, like every callback an owner leaves out.
    std::function<void()> onNewProject = nullptr;
    std::function<void()> onNewChat = [] {};
    std::function<void(const TarvikProject&)> onProject = [](const TarvikProject&) {};
    std::function<void(const TarvikProject&, const TarvikProjectAction&)> onProjectAction =
        [](const TarvikProject&, const TarvikProjectAction&) {};
    std::function<void(const TarvikHistoryEntry&)> onHistory = [](const TarvikHistoryEntry&) {};
    std::function<void(const TarvikHistoryEntry&, const TarvikHistoryAction&)> onHistoryAction = nullptr;

    // The twenty sample chats the gallery starts from, made once per process (each run new ids).
    static const std::vector<TarvikHistoryEntry>& sampleHistory();

    // The search: the query trimmed of white space and line breaks, matched in the title or name
    // ignoring case but not accents; pinned first, each part in the given order. Chats tied to a
    // tool are never listed.
    std::vector<TarvikProject> filteredProjects(std::string_view searchText) const;
    std::vector<TarvikHistoryEntry> filteredHistory(std::string_view searchText) const;
    // Whether there is anything to list at all: a project, or a chat without a tool.
    bool hasProjects() const;
    // A search that found neither a project nor a chat.
    bool noResults(std::string_view searchText) const;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The view-local state the blocks share.
    struct State;

private:
    tarvik::views::View accountBlock(const tarvik::views::ViewContext& context) const;
    tarvik::views::View footerBlock(const State& state, const tarvik::views::ViewContext& context) const;
    tarvik::views::View destinationsBlock(const State& state, const tarvik::views::ViewContext& context) const;
    tarvik::views::View projectsBlock(const State& state, std::vector<TarvikProject> shown,
                                      const tarvik::views::ViewContext& context) const;
    tarvik::views::View projectRow(const TarvikProject& project, const State& state,
                                   const tarvik::views::ViewContext& context) const;
    // The positions in `history` of the chats the search lists, in the order it lists them.
    std::vector<std::size_t> filteredHistoryIndices(std::string_view searchText) const;
    tarvik::views::View historyBlock(const State& state, std::vector<std::size_t> shown,
                                     const tarvik::views::ViewContext& context) const;
    tarvik::views::View emptyState(const tarvik::views::ViewContext& context) const;
    tarvik::views::View searchEmptyState(const tarvik::views::ViewContext& context) const;
    tarvik::views::View withDialogs(tarvik::views::View frame, const State& state) const;
};
