#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// The six fields of work an agent belongs to.
#define TARVIK_ENUMERATE_DOMAIN(X) X(development) X(business) X(creative) X(research) X(marketing) X(custom)
enum class TarvikDomain { TARVIK_ENUMERATE_DOMAIN(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikDomain, TARVIK_ENUMERATE_DOMAIN)

// The domain's name as the interface shows it ("Research & Education" for research).
std::string_view title(TarvikDomain domain);
// The domain's one-line description.
std::string_view blurb(TarvikDomain domain);
