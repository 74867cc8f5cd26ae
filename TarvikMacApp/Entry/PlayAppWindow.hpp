#pragma once

#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"
#include "TarvikViews/View.hpp"

#include <memory>

// A running app in its device frame, as the preview window shows it. The app's screen is the
// drive's coordinate space, so marked controls report where they are drawn on it.
struct TarvikPlayAppPreview {
    std::shared_ptr<TarvikAppStore> store;
    TarvikPreviewDevice device = TarvikPreviewDevice::phone;

    // The room around the frame inside the window, in points.
    static constexpr double margin = 24;
    // The window's first size: the device's screen and the margin around it.
    static tarvik::views::Size windowSize(TarvikPreviewDevice device);
    // The device a document is previewed on when none is asked for: its platform's, else a phone.
    static TarvikPreviewDevice deviceFor(const TarvikAppDocument& document);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// Shows the store's app in a preview window titled with the document's name, until the window is
// closed; returns the exit status. Needs a running Qt application with a display.
int playInWindow(std::shared_ptr<TarvikAppStore> store, TarvikPreviewDevice device);
