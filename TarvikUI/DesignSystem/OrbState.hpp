#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string_view>
#include <utility>

// The twelve moods of the orb mascot, each with the sentence spoken for it.
#define TARVIK_ENUMERATE_ORB_STATE(X)                                                                                  \
    X(idle) X(look) X(wave) X(walk) X(think) X(work) X(celebrate) X(sleep) X(confused) X(dizzy) X(peek) X(deliver)
enum class TarvikOrbState { TARVIK_ENUMERATE_ORB_STATE(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikOrbState, TARVIK_ENUMERATE_ORB_STATE)

namespace tarvik {

// The fixed English sentence spoken for a state; empty for idle, look and peek.
std::string_view spoken(TarvikOrbState state);
inline bool isInformative(TarvikOrbState state)
{
    return !spoken(state).empty();
}

} // namespace tarvik
