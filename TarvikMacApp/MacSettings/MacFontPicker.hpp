#pragma once

#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <string>
#include <string_view>
#include <vector>

// Chooses the interface font: a capsule showing the current choice in its own face, which drops a
// searchable list of this computer's font families. A family that cannot draw the interface
// language is dimmed and cannot be chosen.
struct TarvikMacFontPicker {
    tarvik::views::Binding<TarvikMacSettings> settings;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The system font, then the suggested families this computer has (in suggested order), then
    // every other installed family in installed order. Asks the font database afresh.
    static std::vector<TarvikMacFont> ordered();
    static std::vector<TarvikMacFont> ordered(const std::vector<TarvikMacFont>& installed);
    // The entries whose lower-cased title holds `query`, trimmed of white space and lower-cased;
    // all of them for a blank query.
    static std::vector<TarvikMacFont> filtered(const std::vector<TarvikMacFont>& ordered, std::string_view query);
    // A short text in the interface language that a family must be able to draw.
    static std::string sampleText();

    // The row of `font` in the list, drawn with `current`, the settings being edited.
    tarvik::views::View fontRow(const TarvikMacFont& font, const TarvikMacSettings& current,
                                tarvik::views::Binding<std::string> query, tarvik::views::Binding<bool> expanded) const;
};
