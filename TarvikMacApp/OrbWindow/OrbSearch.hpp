#pragma once

#include "TarvikMacApp/Library/MacLibrary.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TarvikMacModel;

// The main window's quick search: chats by title or by anything said in them, agents by id, name
// or summary, and the window's actions, narrowed by filter chips. Choosing a result goes there and
// closes the overlay. Every list is worked out afresh at each drawing.
struct TarvikOrbSearch {
#define TARVIK_ENUMERATE_ORB_SEARCH_FILTER(X) X(all) X(chats) X(agents) X(actions)
    enum class Filter { TARVIK_ENUMERATE_ORB_SEARCH_FILTER(TARVIK_ENUM_CASE) };

    struct Action {
        // The title, also its identity.
        std::string id;
        std::string icon;
        std::function<void()> run;
    };

    TarvikMacModel* model = nullptr;
    std::function<void()> onClose = [] {};
    std::function<void(const std::string&)> onOpenAgent = [](const std::string&) {};
    std::function<void()> onMarketplace = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // What every list compares against: the query without spaces and tabs at either end, lower-cased.
    static std::string needle(std::string_view query);
    std::vector<TarvikMacChat> chats(std::string_view query, Filter filter) const;
    static std::vector<std::string> agents(std::string_view query, Filter filter);
    std::vector<Action> actions(std::string_view query, Filter filter) const;
    // The whole text of the chat's first turn that holds the needle, else its last turn's text.
    static std::optional<std::string> excerpt(const TarvikMacChat& chat, std::string_view query);
    static std::string label(Filter filter);

private:
    tarvik::views::View results(const std::string& query, Filter filter) const;
};

TARVIK_ENUM_NAMES(TarvikOrbSearch::Filter, TARVIK_ENUMERATE_ORB_SEARCH_FILTER)
#undef TARVIK_ENUMERATE_ORB_SEARCH_FILTER
