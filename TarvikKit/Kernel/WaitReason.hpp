#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// What a waiting agent waits for. Raw names and the list of cases come from the table below.
#define TARVIK_ENUMERATE_WAIT_REASON(X) X(tool) X(agent) X(user) X(resource)
enum class TarvikWaitReason { TARVIK_ENUMERATE_WAIT_REASON(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikWaitReason, TARVIK_ENUMERATE_WAIT_REASON)
