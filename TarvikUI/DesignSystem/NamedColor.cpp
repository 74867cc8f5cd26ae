#include "TarvikUI/DesignSystem/NamedColor.hpp"

#include "TarvikUI/DesignSystem/UIBundle.hpp"

namespace tarvik {

NamedColor NamedColor::fromBundle(std::string assetName)
{
    NamedColor color{std::move(assetName)};
    if (const auto value = TarvikUIBundle::tarvikUI().namedColor(color.assetName)) {
        color.light = value->light;
        color.dark = value->dark;
        color.found = true;
    }
    return color;
}

} // namespace tarvik
