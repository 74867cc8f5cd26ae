#pragma once

#include "TarvikServices/Builder/AgentActivity.hpp"
#include "TarvikServices/Builder/AgentBuildResult.hpp"
#include "TarvikViews/View.hpp"

#include <optional>

// The gallery page of diff snippets: one per edit step of a build's activity feed, each folded by
// its own button. The feed is that of the last build a gallery chat made in this run, else that of
// the sample builder revising the example habit tracker.
struct TarvikDiffDemo {
    static tarvik::views::View make();

    // Keeps the feed of a build a gallery chat just made over `previous`. Main thread only.
    static void noteBuild(const TarvikAgentBuildResult& result, const std::optional<TarvikAppDocument>& previous);
    // The feed the page shows, and whether it is the sample's.
    static std::pair<TarvikAgentActivity, bool> feed();
    // The steps of `feed` that edited something, in feed order.
    static std::vector<TarvikAgentActivityStep> edits(const TarvikAgentActivity& feed);
};
