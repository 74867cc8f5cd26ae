#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// What a place of execution can offer.
enum class TarvikExecutionCapability {
    filesystem,
    terminal,
    git,
    screen,
    keyboardMouse,
    applications,
    browser,
    vsCode
};

template <>
struct tarvik::EnumNames<TarvikExecutionCapability> {
    using C = TarvikExecutionCapability;
    static constexpr std::array<std::pair<C, std::string_view>, 8> table{{
        {C::filesystem, "filesystem"},
        {C::terminal, "terminal"},
        {C::git, "git"},
        {C::screen, "screen"},
        {C::keyboardMouse, "keyboardMouse"},
        {C::applications, "applications"},
        {C::browser, "browser"},
        {C::vsCode, "vsCode"},
    }};
};

// Control of the whole machine rather than of one project.
constexpr bool isBroad(TarvikExecutionCapability capability)
{
    return capability == TarvikExecutionCapability::screen || capability == TarvikExecutionCapability::keyboardMouse ||
           capability == TarvikExecutionCapability::applications;
}
