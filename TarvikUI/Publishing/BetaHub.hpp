#pragma once

#include "TarvikUI/Publishing/Beta.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

// The phone-style screen of one project's release path: its test builds and its store releases.
// It holds only which of its two sheets is open and reports every action to its owner.
struct TarvikBetaHub {
    std::vector<TarvikBetaBuild> builds = {};
    std::string projectName = {};
    std::string nextVersion = {};
    std::vector<TarvikPublishedApp> published = {};
    bool showsBack = false;
    std::function<void()> onMenu = [] {};
    // A new build is sent to the testers with these notes on what to test.
    std::function<void(const std::string& notes)> onShare = [](const std::string&) {};
    bool preflightInitiallyOpen = false;
    std::function<void(const TarvikBetaBuild&)> onCopyLink = [](const TarvikBetaBuild&) {};
    std::function<void(const TarvikBetaBuild&)> onNewBuild = [](const TarvikBetaBuild&) {};
    std::function<void(const TarvikBetaBuild&)> onRebuild = [](const TarvikBetaBuild&) {};
    std::function<void()> onPublish = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
