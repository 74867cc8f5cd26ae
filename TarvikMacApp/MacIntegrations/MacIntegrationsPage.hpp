#pragma once

#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikMacApp/MacIntegrations/MacIntegrationsView.hpp"
#include "TarvikViews/Font.hpp"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// One evaluation of the integrations page: its settings, its view state and the parts it is built
// from. The local work cards and the GitHub card are drawn by separate files over this.
struct TarvikMacIntegrationsPage {
    using Readings = std::map<TarvikIntegrationKind, TarvikIntegrationReading>;
    using Repositories = std::vector<TarvikGitHubReader::Repository>;
    using GitHubState = TarvikMacIntegrationsView::GitHubState;
    using Start = std::function<void(std::function<std::function<void()>(std::stop_token)>)>;

    tarvik::views::Binding<TarvikMacSettings> settings;
    // The settings as this evaluation draws them.
    std::shared_ptr<const TarvikMacSettings> shown;
    tarvik::views::Binding<Readings> readings;
    tarvik::views::Binding<std::set<std::string>> expanded;
    tarvik::views::Binding<Repositories> repositories;
    tarvik::views::Binding<GitHubState> githubState;
    tarvik::views::Binding<std::string> tokenDraft;
    // Starts slow work on a worker; what it returns runs on the main thread while the page lives.
    Start start;

    tarvik::views::View card(TarvikIntegrationKind kind) const;
    tarvik::views::View body(TarvikIntegrationKind kind) const;
    tarvik::views::View status(TarvikIntegrationKind kind) const;
    tarvik::views::View note(const std::string& text) const;
    tarvik::views::View projectRow(const TarvikIntegrationProject& project) const;

    tarvik::views::View githubBody() const;
    tarvik::views::View githubBadge() const;
    void load() const;
    tarvik::views::View disconnect() const;
    tarvik::views::View button(const std::string& title, std::function<void()> action) const;

    // A text of the page in the settings' font and a tone of their theme.
    tarvik::views::Text text(std::string text, double size, TarvikMacTone tone,
                             tarvik::views::Font::Weight weight = tarvik::views::Font::Weight::regular) const
    {
        return macText(std::move(text), *shown, size, weight, tone);
    }
    tarvik::views::Color tone(TarvikMacTone tone) const { return macTone(tone, shown->theme); }
};
