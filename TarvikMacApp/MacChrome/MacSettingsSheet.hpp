#pragma once

#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>

// The settings sheet over the person's settings. Interface only until the settings sheet is
// built: it shows nothing and changes nothing.
struct TarvikMacSettingsSheet {
    std::optional<tarvik::views::Binding<TarvikMacSettings>> settings;
    std::function<void()> onClose;

    tarvik::views::View body() const { return tarvik::views::EmptyView(); }
};
