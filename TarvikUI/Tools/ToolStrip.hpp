#pragma once

#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <optional>
#include <vector>

// A sideways-scrolling row of tool chips shown while no tool is chosen; a chip chooses its tool
// (and the strip folds away), and only the host clears the choice.
struct TarvikToolStrip {
    tarvik::views::Binding<std::optional<TarvikTool>> selection;
    std::vector<TarvikTool> tools;

    TarvikToolStrip(tarvik::views::Binding<std::optional<TarvikTool>> selection, std::vector<TarvikTool> tools)
        : selection(std::move(selection)), tools(std::move(tools))
    {}

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
