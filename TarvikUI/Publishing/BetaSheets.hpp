#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

// Confirms sending a new test build to its testers; the typed notes on what to test go to the owner
// with the send. The sheet never closes itself.
struct TarvikPreflightSheet {
    std::string projectName;
    std::string version;
    int testerCount = 0;
    std::function<void(const std::string& notes)> onSend = [](const std::string&) {};
    std::function<void()> onDismiss = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// Confirms submitting a release. It shows what is known as known and leaves the screenshots and
// the age rating marked as not checked, since nothing here checks them.
struct TarvikPublishSheet {
    std::string projectName;
    std::string version;
    std::function<void()> onSubmit = [] {};
    std::function<void()> onDismiss = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// The generated icon of a project, 28 points square with rounded corners, from its name: the same
// name gives the same icon wherever it is drawn.
tarvik::views::View tarvikProjectIconOf(const std::string& projectName);
