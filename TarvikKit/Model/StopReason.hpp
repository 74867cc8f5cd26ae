#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string_view>
#include <utility>

// Why a model stopped answering. Raw names equal the case names; `tarvik::enumFromRawName`
// gives no value for any other text.
#define TARVIK_ENUMERATE_STOP_REASONS(X) X(finished) X(toolUse) X(lengthCapped) X(refused) X(unknown)
enum class TarvikStopReason { TARVIK_ENUMERATE_STOP_REASONS(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikStopReason, TARVIK_ENUMERATE_STOP_REASONS)
