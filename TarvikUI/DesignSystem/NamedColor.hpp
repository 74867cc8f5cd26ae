#pragma once

#include "TarvikUI/DesignSystem/RGBColor.hpp"

#include <string>

namespace tarvik {

enum class ColorScheme { light, dark };

// A colour of the interface module's asset catalog with its light and dark appearance. A name
// the catalog lacks still gives a value: it draws nothing and reports itself as not found.
struct NamedColor {
    std::string assetName;
    RGBColor light = RGBColor::clear();
    RGBColor dark = RGBColor::clear();
    bool found = false;

    static NamedColor fromBundle(std::string assetName);

    const RGBColor& resolved(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark : light; }

    friend bool operator==(const NamedColor&, const NamedColor&) = default;
};

} // namespace tarvik
