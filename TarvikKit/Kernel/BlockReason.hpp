#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// Why an agent is blocked. The kernel itself blocks with `deadlock` and `loop`.
#define TARVIK_ENUMERATE_BLOCK_REASON(X) X(permission) X(dependency) X(expertise) X(rule) X(deadlock) X(loop)
enum class TarvikBlockReason { TARVIK_ENUMERATE_BLOCK_REASON(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikBlockReason, TARVIK_ENUMERATE_BLOCK_REASON)
