#pragma once

#include "TarvikKit/Connectors/GitHubReader.hpp"
#include "TarvikKit/Connectors/LocalWork.hpp"
#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// The integrations page of the settings sheet: one card each for Claude Code and Cursor, with the
// projects found on this computer, and one for GitHub, with the person's repositories read with
// their personal access token. The page only reads and shows; the one thing it writes is the
// token, through the settings binding. What it found lives while the page is shown.
struct TarvikMacIntegrationsView {
    // What the GitHub card last did.
    struct GitHubState {
        enum class Kind { idle, loading, loaded, failed };
        Kind kind = Kind::idle;
        // The sentence shown for `failed`.
        std::string failure{};

        static GitHubState failed(std::string sentence) { return {Kind::failed, std::move(sentence)}; }
        friend bool operator==(const GitHubState&, const GitHubState&) = default;
    };

    // What one load of the repositories ended in: the list only when it worked.
    struct GitHubLoad {
        GitHubState state;
        std::optional<std::vector<TarvikGitHubReader::Repository>> repositories;
    };

    static constexpr std::size_t shownProjects = 6;
    static constexpr std::size_t shownChats = 8;
    static constexpr std::size_t shownRepositories = 8;

    tarvik::views::Binding<TarvikMacSettings> settings;

    // Asks GitHub for the first page of the token's repositories; blocks, and ends early on a stop
    // request. The token goes only over https, or to this machine.
    static GitHubLoad loadRepositories(const std::string& token, std::stop_token stop = {});

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
