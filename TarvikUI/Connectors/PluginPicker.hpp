#pragma once

#include "TarvikUI/Connectors/PluginHash.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <vector>

// The pop-up list above the composer while a "#" tag is typed: the connectors that can be tagged,
// the ones without a key drawn faint, the row under the pointer highlighted. A click reports the
// row; the composer inserts the tag.
struct TarvikPluginPicker {
    std::vector<TarvikPluginRef> plugins;
    std::function<void(const TarvikPluginRef&)> onSelect = [](const TarvikPluginRef&) {};

    static constexpr double maxHeight = 280;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
