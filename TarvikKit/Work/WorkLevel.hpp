#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// The level of a unit of work; a work item keeps the one it was made with.
#define TARVIK_ENUMERATE_WORK_LEVEL(X) X(mission) X(task) X(subtask) X(action)
enum class TarvikWorkLevel { TARVIK_ENUMERATE_WORK_LEVEL(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikWorkLevel, TARVIK_ENUMERATE_WORK_LEVEL)
