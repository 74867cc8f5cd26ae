#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// What a place of execution can offer.
#define TARVIK_ENUMERATE_EXECUTION_CAPABILITY(X)                                                                       \
    X(filesystem) X(terminal) X(git) X(screen) X(keyboardMouse) X(applications) X(browser) X(vsCode)
enum class TarvikExecutionCapability { TARVIK_ENUMERATE_EXECUTION_CAPABILITY(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikExecutionCapability, TARVIK_ENUMERATE_EXECUTION_CAPABILITY)

// Control of the whole machine rather than of one project.
constexpr bool isBroad(TarvikExecutionCapability capability)
{
    return capability == TarvikExecutionCapability::screen || capability == TarvikExecutionCapability::keyboardMouse ||
           capability == TarvikExecutionCapability::applications;
}
