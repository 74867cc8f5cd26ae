#pragma once

#include "TarvikMacApp/Library/MacLibrary.hpp"
#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <optional>
#include <string>
#include <vector>

class TarvikMacModel;

// The left column of the classic window: the library's folders with their chats, searched,
// collapsed, renamed and deleted in place; new chats and folders; the person's profile row, which
// opens the settings. Every lasting change goes through the central model; the column keeps only
// the search text and the folder name being edited.
struct TarvikMacSidebar {
    TarvikMacModel* model = nullptr;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The folders as the list shows them for `search` as typed: every folder when the trimmed,
    // lower-cased query is empty; else a folder whose name holds the query whole, and of the other
    // folders those chats whose title or repository name holds it. Library order throughout.
    static std::vector<TarvikMacFolder> visibleFolders(const std::vector<TarvikMacFolder>& folders,
                                                       const std::string& search);
    // Stores the trimmed name unless it is blank, and ends the editing either way.
    static void commitRename(TarvikMacModel& model, const tarvik::Uuid& folder, const std::string& draftName,
                             tarvik::views::Binding<std::optional<tarvik::Uuid>> renaming);

    // The library as the search reads it: every folder name, chat title and repository name
    // lower-cased once, so that a keystroke only looks for the query in them.
    class SearchIndex {
    public:
        explicit SearchIndex(const std::vector<TarvikMacFolder>& folders);
        // A folder as shown for a query: its place in the library and the places of the chats
        // shown in it, in library order.
        struct Match {
            std::size_t folder;
            std::vector<std::size_t> chats;
        };
        // The folders `visibleFolders` shows for `search`, as places in the indexed library.
        std::vector<Match> find(const std::string& search) const;

    private:
        // Every folder name, then its chats' titles and repository names, lower-cased, one after
        // another in library order and each ended by a NUL, so that a keystroke searches one text.
        std::string m_text;
        // Where each of those names ends in `m_text`, and what it names: a folder's own name
        // (`chat` is npos) or a title or repository name of the chat at `chat` in `folder`.
        struct Name {
            std::size_t end;
            std::size_t folder;
            std::size_t chat;
        };
        std::vector<Name> m_names;
        std::vector<std::size_t> m_chatCounts;
        // The places in `m_names` of the names holding each recent query, each query beginning the
        // next: a query typed on from one is looked for only in what it found, and one deleted back
        // to is not looked for again. At most `recentQueries` are kept.
        static constexpr std::size_t recentQueries = 32;
        mutable std::vector<std::pair<std::string, std::vector<std::size_t>>> m_recent;

        // The places of the names holding `query`, kept among the recent queries until the next call.
        const std::vector<std::size_t>& namesHolding(const std::string& query) const;
    };

private:
    struct Local {
        tarvik::views::Binding<std::string> search;
        tarvik::views::Binding<std::optional<tarvik::Uuid>> renaming;
        tarvik::views::Binding<std::string> draftName;
        tarvik::views::Binding<bool> renameFocused;
    };

    tarvik::views::View header(const TarvikMacSettings& settings) const;
    tarvik::views::View newChatButton(const TarvikMacSettings& settings) const;
    tarvik::views::View list(tarvik::views::ViewContext& context, const TarvikMacSettings& settings,
                             const Local& local) const;
    tarvik::views::View emptyState(const TarvikMacSettings& settings) const;
    tarvik::views::View noResults(const TarvikMacSettings& settings, const std::string& search) const;
    tarvik::views::View folderHeader(const TarvikMacSettings& settings, const Local& local,
                                     const TarvikMacFolder& folder, std::size_t shownChats, bool expanded) const;
    tarvik::views::View profileRow(const TarvikMacSettings& settings) const;
};
