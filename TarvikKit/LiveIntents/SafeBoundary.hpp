#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// When a live plan may take effect.
// afterAction and afterStage wait for the action or stage in flight to finish; blockedOnPerson waits
// for the person, and the scheduler never chooses it.
#define TARVIK_ENUMERATE_SAFE_BOUNDARIES(X) X(now) X(afterAction) X(afterStage) X(blockedOnPerson)
enum class TarvikSafeBoundary { TARVIK_ENUMERATE_SAFE_BOUNDARIES(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikSafeBoundary, TARVIK_ENUMERATE_SAFE_BOUNDARIES)
