#pragma once

#include "TarvikViews/View.hpp"

#include <string>
#include <string_view>

// A grey circle with a person's initials, where there is no picture.
struct TarvikOrbInitials {
    std::string name;
    double size = 26;

    // The first characters of the first two space-separated words of `name`, upper-cased; "S"
    // when the name has none.
    static std::string initials(std::string_view name);

    tarvik::views::View body() const;
};
