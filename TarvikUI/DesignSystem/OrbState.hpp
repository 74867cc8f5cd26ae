#pragma once

#include <array>
#include <optional>
#include <string_view>

// The twelve moods of the orb mascot, each with the sentence spoken for it.
enum class TarvikOrbState { idle, look, wave, walk, think, work, celebrate, sleep, confused, dizzy, peek, deliver };

struct TarvikOrbStates {
    static constexpr std::array<TarvikOrbState, 12> allCases{
        TarvikOrbState::idle,  TarvikOrbState::look,      TarvikOrbState::wave,  TarvikOrbState::walk,
        TarvikOrbState::think, TarvikOrbState::work,      TarvikOrbState::celebrate, TarvikOrbState::sleep,
        TarvikOrbState::confused, TarvikOrbState::dizzy,  TarvikOrbState::peek,  TarvikOrbState::deliver};

    static std::string_view rawValue(TarvikOrbState state);
    static std::optional<TarvikOrbState> fromRawValue(std::string_view rawValue);
    static std::string_view spoken(TarvikOrbState state);
    static bool isInformative(TarvikOrbState state) { return !spoken(state).empty(); }
};
