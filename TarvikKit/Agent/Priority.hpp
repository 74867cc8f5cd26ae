#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// The urgency scale of work items and agent messages and the severity of findings; declared
// from least to most urgent, so the comparison operators order by urgency.
#define TARVIK_ENUMERATE_PRIORITY(X) X(low) X(normal) X(high) X(critical)
enum class TarvikPriority { TARVIK_ENUMERATE_PRIORITY(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikPriority, TARVIK_ENUMERATE_PRIORITY)
