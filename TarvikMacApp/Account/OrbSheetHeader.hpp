#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

// The title row of the main window's sheets, with a round close button at its trailing end.
struct TarvikOrbSheetHeader {
    std::string title;
    std::function<void()> onClose = [] {};

    tarvik::views::View body() const;

    // The round close button of the sheets, labelled "Close".
    static tarvik::views::View closeButton(std::function<void()> action);
};
