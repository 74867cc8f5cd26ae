#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string_view>
#include <utility>

// The twelve moods of the orb mascot, each with the sentence spoken for it.
enum class TarvikOrbState { idle, look, wave, walk, think, work, celebrate, sleep, confused, dizzy, peek, deliver };

template <>
struct tarvik::EnumNames<TarvikOrbState> {
    static constexpr std::array<std::pair<TarvikOrbState, std::string_view>, 12> table{{
        {TarvikOrbState::idle, "idle"},
        {TarvikOrbState::look, "look"},
        {TarvikOrbState::wave, "wave"},
        {TarvikOrbState::walk, "walk"},
        {TarvikOrbState::think, "think"},
        {TarvikOrbState::work, "work"},
        {TarvikOrbState::celebrate, "celebrate"},
        {TarvikOrbState::sleep, "sleep"},
        {TarvikOrbState::confused, "confused"},
        {TarvikOrbState::dizzy, "dizzy"},
        {TarvikOrbState::peek, "peek"},
        {TarvikOrbState::deliver, "deliver"},
    }};
};

namespace tarvik {

// The fixed English sentence spoken for a state; empty for idle, look and peek.
std::string_view spoken(TarvikOrbState state);
inline bool isInformative(TarvikOrbState state)
{
    return !spoken(state).empty();
}

} // namespace tarvik
