#pragma once

#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikViews/Shape.hpp"

#include <optional>

// The surfaces the Mac sheets are drawn with, all taken from the person's settings and all
// following reduce transparency: with it on, no glass is drawn and opaque fills take its place.
//
// Each surface keeps only the part of the settings it draws with (theme, translucency, picture,
// strength and font): the record also carries the whole usage ledger, too much to copy into every
// card and button.

// A card or column: the theme's panel colour, as translucent as the settings ask, on glass.
struct TarvikMacPanel {
    TarvikMacPanel(const TarvikMacSettings& settings, tarvik::views::Shape shape);
    tarvik::views::View apply(tarvik::views::View content) const;

    TarvikMacSettings settings;
    tarvik::views::Shape shape;
};

// The highlight of the chosen row, swatch or chip; nothing at all when not chosen.
struct TarvikMacSelection {
    TarvikMacSelection(bool isSelected, const TarvikMacSettings& settings, tarvik::views::Shape shape);
    tarvik::views::View apply(tarvik::views::View content) const;

    bool isSelected = false;
    TarvikMacSettings settings;
    tarvik::views::Shape shape;
};

// The surface of buttons, fields and pills, tinted when a tint is given.
struct TarvikMacControl {
    TarvikMacControl(const TarvikMacSettings& settings, tarvik::views::Shape shape,
                     std::optional<tarvik::views::Color> tint = std::nullopt);
    tarvik::views::View apply(tarvik::views::View content) const;

    TarvikMacSettings settings;
    tarvik::views::Shape shape;
    std::optional<tarvik::views::Color> tint;
};

tarvik::views::View macSelection(tarvik::views::View content, bool isSelected, const TarvikMacSettings& settings,
                                 tarvik::views::Shape shape);
tarvik::views::View macControl(tarvik::views::View content, const TarvikMacSettings& settings,
                               tarvik::views::Shape shape, std::optional<tarvik::views::Color> tint = std::nullopt);

// What lies behind a whole window or sheet: the theme's ground, with the person's picture showing
// through a veil of that ground. The picture is looked up at every evaluation, decoded again only
// when its file changed.
struct TarvikMacBackground {
    explicit TarvikMacBackground(const TarvikMacSettings& settings);
    tarvik::views::View body() const;

    TarvikMacSettings settings;

    friend bool operator==(const TarvikMacBackground&, const TarvikMacBackground&) = default;
};
