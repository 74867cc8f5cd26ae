#include "TarvikUI/DesignSystem/NamedColor.hpp"

#include "TarvikServices/Bundle/UIBundle.hpp"
#include "TarvikUI/DesignSystem/HexColor.hpp"

namespace tarvik {

NamedColor NamedColor::fromBundle(std::string assetName)
{
    NamedColor color{std::move(assetName)};
    const auto value = TarvikUIBundle::tarvikUI().namedColor(color.assetName);
    // A catalog colour whose light value does not read is missing; a dark value that does not
    // read is the light one.
    const auto light = value ? colorFromTarvikHex(value->light) : std::nullopt;
    if (light) {
        const auto dark = value->dark ? colorFromTarvikHex(*value->dark) : std::nullopt;
        color.light = *light;
        color.dark = dark.value_or(*light);
        color.found = true;
    }
    return color;
}

} // namespace tarvik
