#pragma once

#include "TarvikUI/DesignSystem/NamedColor.hpp"
#include "TarvikViews/View.hpp"

namespace tarvik {

// A token's colour in the colour scheme the view inherits.
inline views::Color themed(const views::ViewContext& context, const NamedColor& color)
{
    return color.resolved(context.env<views::ColorSchemeKey>());
}

} // namespace tarvik
