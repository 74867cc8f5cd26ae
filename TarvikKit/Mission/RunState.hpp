#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>

// The state of a mission run as a whole. Its owner moves it; the type enforces no order.
#define TARVIK_ENUMERATE_RUN_STATE(X)                                                                                  \
    X(created) X(planning) X(running) X(waiting) X(paused) X(verifying) X(completed) X(failed) X(cancelled)
enum class TarvikRunState { TARVIK_ENUMERATE_RUN_STATE(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikRunState, TARVIK_ENUMERATE_RUN_STATE)

namespace TarvikRunStates {
constexpr bool isTerminal(TarvikRunState state)
{
    return state == TarvikRunState::completed || state == TarvikRunState::failed || state == TarvikRunState::cancelled;
}
// Whether work could pick up again from a checkpoint: begun and not yet over.
constexpr bool isResumable(TarvikRunState state)
{
    return state != TarvikRunState::created && !isTerminal(state);
}
} // namespace TarvikRunStates

// The stage the work of a run is in.
#define TARVIK_ENUMERATE_STAGE(X)                                                                                      \
    X(understanding) X(planning) X(implementing) X(testing) X(verifying) X(ready) X(stopped)
enum class TarvikStage { TARVIK_ENUMERATE_STAGE(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikStage, TARVIK_ENUMERATE_STAGE)

namespace TarvikStages {
// The working stages in order; `stopped` is not among them.
inline constexpr std::array<TarvikStage, 6> ordered{TarvikStage::understanding, TarvikStage::planning,
                                                    TarvikStage::implementing,  TarvikStage::testing,
                                                    TarvikStage::verifying,     TarvikStage::ready};
constexpr bool isTerminal(TarvikStage stage)
{
    return stage == TarvikStage::ready || stage == TarvikStage::stopped;
}
// The index in `ordered`; 0 for a stage outside it.
constexpr std::size_t position(TarvikStage stage)
{
    for (std::size_t index = 0; index < ordered.size(); ++index)
        if (ordered[index] == stage)
            return index;
    return 0;
}
} // namespace TarvikStages
