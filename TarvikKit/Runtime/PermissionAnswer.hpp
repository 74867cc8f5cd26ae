#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string_view>
#include <utility>

// The person's answer to a file request that needed asking; only `allowAlways` changes a policy.
#define TARVIK_ENUMERATE_PERMISSION_ANSWER(X) X(allowOnce) X(allowAlways) X(deny)
enum class TarvikPermissionAnswer { TARVIK_ENUMERATE_PERMISSION_ANSWER(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikPermissionAnswer, TARVIK_ENUMERATE_PERMISSION_ANSWER)
