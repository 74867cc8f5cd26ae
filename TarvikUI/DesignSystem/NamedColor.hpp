#pragma once

#include "TarvikViews/Color.hpp"
#include "TarvikViews/Environment.hpp"

#include <string>

namespace tarvik {

// A colour with a light and a dark appearance: a colour of the interface module's asset catalog,
// or a fixed colour that looks the same in both. A name the catalog lacks still gives a value: it
// draws nothing and reports itself as not found.
struct NamedColor {
    std::string assetName;
    views::Color light = views::Color::clear;
    views::Color dark = views::Color::clear;
    bool found = false;

    static NamedColor fromBundle(std::string assetName);
    static NamedColor fixed(views::Color color) { return {{}, color, color, true}; }

    const views::Color& resolved(views::ColorScheme scheme) const
    {
        return scheme == views::ColorScheme::dark ? dark : light;
    }
    NamedColor opacity(double factor) const { return {assetName, light.opacity(factor), dark.opacity(factor), found}; }

    friend bool operator==(const NamedColor&, const NamedColor&) = default;
};

} // namespace tarvik
