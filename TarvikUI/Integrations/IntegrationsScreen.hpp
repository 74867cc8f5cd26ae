#pragma once

#include "TarvikKit/Connectors/GitHubReader.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// The phone-style screen of two integrations: GitHub, connected with a personal access token so
// that the person's repositories can be listed, and the paired Mac with the local sources of work
// it reads. The token is the owner's, through a binding; the screen keeps what it loaded only while
// it is shown.
struct TarvikIntegrationsScreen {
    struct LoadState {
        enum class Kind { idle, loading, loaded, failed };
        Kind kind = Kind::idle;
        // The localized message of `failed`.
        std::string message{};
        bool operator==(const LoadState&) const = default;
    };

    // What one load of the repositories ended in.
    struct Loaded {
        LoadState state;
        std::optional<std::vector<TarvikGitHubReader::Repository>> repositories;
    };

    tarvik::views::Binding<std::optional<std::string>> githubToken;
    bool macPaired = false;
    std::function<void()> onBack = [] {};

    static constexpr std::size_t shownRepositories = 6;

    // Asks GitHub for the first page of the token's repositories; blocks.
    static Loaded load(const std::string& token, std::stop_token stop = {});
    // GitHub's interface, where the GitHub connector finds it.
    static std::string githubAPI();

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
