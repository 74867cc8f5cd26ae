#pragma once

#include "TarvikMacApp/Library/MacFont.hpp"

// The type scale of the Mac screens, derived from the interface font.
struct TarvikMacType {
    TarvikMacFont font;

    friend bool operator==(const TarvikMacType&, const TarvikMacType&) = default;
};
