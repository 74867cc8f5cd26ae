#pragma once

#include "TarvikKit/Agent/Domain.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TarvikMacModel;

// The screen on which the person browses agents: the built-in ones, their own and hired ones and
// the local store's listings, by tab, domain and search, a page of cards at a time. Every list is
// derived from the central model and the store each time it is read; the screen keeps only its
// own choices.
struct TarvikOrbMarketplace {
#define TARVIK_ENUMERATE_MARKETPLACE_TAB(X) X(explore) X(mine) X(publicStore)
    enum class Tab { TARVIK_ENUMERATE_MARKETPLACE_TAB(TARVIK_ENUM_CASE) };

    static constexpr std::size_t perPage = 24;

    // The screen's own choices, kept by its view.
    struct State {
        tarvik::views::Binding<Tab> tab;
        tarvik::views::Binding<std::optional<TarvikDomain>> domain;
        tarvik::views::Binding<std::string> search;
        tarvik::views::Binding<bool> creating;
        tarvik::views::Binding<std::size_t> page;
    };

    TarvikMacModel* model = nullptr;
    std::function<void()> onClose = [] {};
    // Called with an agent id to open that agent's page.
    std::function<void(const std::string&)> onOpen = [](const std::string&) {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
    tarvik::views::View header(const State& state) const;
    tarvik::views::View filters(const State& state) const;
    tarvik::views::View grid(const State& state) const;
    // The page stepper under `pages` pages.
    tarvik::views::View pager(const State& state, std::size_t pages) const;
    tarvik::views::View card(const std::string& id, Tab tab) const;

    // The ids the current choices show, in order, and the part of them on the shown page.
    std::vector<std::string> shown(const State& state) const;
    static std::size_t pageCount(std::size_t shownCount);
    std::vector<std::string> onThisPage(const State& state) const;
    // The part of `all` on page `page`; a page past the end shows the last one.
    static std::vector<std::string> onPage(const std::vector<std::string>& all, std::size_t page);

    static std::string label(Tab tab);
    // The chips' domains after "All", with their labels; the custom domain has none.
    static const std::vector<std::pair<TarvikDomain, std::string>>& domainChips();
};

TARVIK_ENUM_NAMES(TarvikOrbMarketplace::Tab, TARVIK_ENUMERATE_MARKETPLACE_TAB)
#undef TARVIK_ENUMERATE_MARKETPLACE_TAB
