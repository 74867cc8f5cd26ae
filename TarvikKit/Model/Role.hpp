#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string_view>
#include <utility>

// The author of a message in a model conversation.
#define TARVIK_ENUMERATE_ROLES(X) X(user) X(assistant)
enum class TarvikRole { TARVIK_ENUMERATE_ROLES(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikRole, TARVIK_ENUMERATE_ROLES)
