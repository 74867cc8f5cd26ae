#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// A hard rule is absolute; a soft rule may be departed from with a stated reason.
#define TARVIK_ENUMERATE_ENFORCEMENT(X) X(soft) X(hard)
enum class TarvikEnforcement { TARVIK_ENUMERATE_ENFORCEMENT(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikEnforcement, TARVIK_ENUMERATE_ENFORCEMENT)
