#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// The six fields of work an agent belongs to.
enum class TarvikDomain { development, business, creative, research, marketing, custom };

template <>
struct tarvik::EnumNames<TarvikDomain> {
    static constexpr std::array<std::pair<TarvikDomain, std::string_view>, 6> table{{
        {TarvikDomain::development, "development"},
        {TarvikDomain::business, "business"},
        {TarvikDomain::creative, "creative"},
        {TarvikDomain::research, "research"},
        {TarvikDomain::marketing, "marketing"},
        {TarvikDomain::custom, "custom"},
    }};
};

// The domain's name as the interface shows it ("Research & Education" for research).
std::string_view title(TarvikDomain domain);
// The domain's one-line description.
std::string_view blurb(TarvikDomain domain);
