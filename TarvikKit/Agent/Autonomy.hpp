#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// How far an agent acts on its own, ordered from least to most.
#define TARVIK_ENUMERATE_AUTONOMY(X) X(observe) X(suggest) X(edit) X(execute) X(autonomous)
enum class TarvikAutonomy { TARVIK_ENUMERATE_AUTONOMY(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikAutonomy, TARVIK_ENUMERATE_AUTONOMY)
