#pragma once

#include "TarvikViews/Views.hpp"

#include <string>

namespace tarvik::testing {

// A rectangle of a fixed size, found again by its id.
inline views::View box(double width, double height, const std::string& name)
{
    return views::Rectangle().frame({.width = width, .height = height}).id(name);
}

} // namespace tarvik::testing
