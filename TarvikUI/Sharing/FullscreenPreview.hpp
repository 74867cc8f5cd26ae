#pragma once

#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>
#include <string>

// A made app across the whole window, the imitated device's name in a slim line at the top and a
// round close button in the top trailing corner; it reports only the close.
struct TarvikFullscreenDocumentPreview {
    std::shared_ptr<TarvikAppStore> store;
    std::string deviceName;
    std::function<void()> onClose;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
