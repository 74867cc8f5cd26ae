#pragma once

#include <array>

// The state of one step, check or item, as its status glyph shows it.
enum class TarvikStatusState { success, inProgress, warning, error, disabled };

struct TarvikStatusStates {
    static constexpr std::array<TarvikStatusState, 5> allCases{
        TarvikStatusState::success, TarvikStatusState::inProgress, TarvikStatusState::warning, TarvikStatusState::error,
        TarvikStatusState::disabled};
};
