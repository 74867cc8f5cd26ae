#pragma once

#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>

class TarvikMacModel;

// The content of the application's one window: the main view over the central model, at least
// 900 by 600 points, in the person's theme and font, with their settings in the environment. The application's appearance follows the theme from the first appearance on, and
// `startupTask` runs each time the content appears.
struct TarvikMacWindowContent {
    TarvikMacModel* model = nullptr;
    std::function<void()> startupTask;
    // The classic three-column window instead of the main view ("-classic"): no sign-in gate, on
    // the account whose sign-in is kept, else on the guest library.
    bool classic = false;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

private:
    tarvik::views::View classicWindow(tarvik::views::Binding<bool> launchProjectOpened) const;
};
