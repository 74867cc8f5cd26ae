#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string_view>
#include <utility>

// How much an agent may do to files without asking the person first.
#define TARVIK_ENUMERATE_PERMISSION_MODE(X) X(guided) X(ask) X(edits) X(readOnly)
enum class TarvikPermissionMode { TARVIK_ENUMERATE_PERMISSION_MODE(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikPermissionMode, TARVIK_ENUMERATE_PERMISSION_MODE)
