#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>

namespace tarvik {

// Every case of a named enumeration, in declaration order.
template <NamedEnum E>
constexpr auto allCases()
{
    std::array<E, EnumNames<E>::table.size()> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = EnumNames<E>::table[i].first;
    return all;
}

} // namespace tarvik
