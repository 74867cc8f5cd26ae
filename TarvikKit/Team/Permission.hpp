#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// How far an agent may use a capability, ordered denied < approval < allowed. `approval` means
// only with the person's approval.
#define TARVIK_ENUMERATE_PERMISSION(X) X(denied) X(approval) X(allowed)
enum class TarvikPermission { TARVIK_ENUMERATE_PERMISSION(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikPermission, TARVIK_ENUMERATE_PERMISSION)
