#pragma once

#include "TarvikKit/Brain/Universe.hpp"
#include "TarvikKit/SystemModel/TimeMachine.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikViews/Observation.hpp"

#include <optional>
#include <string>
#include <vector>

// Universes to look at on this computer, where no agent pursues one: three versions of a brain
// (as it stands, with every part tested, with half the ties between parts cut) and a check of a
// sample prediction against what changed. They live in memory only; work asked for in a universe
// keeps its current state as one more step.
class TarvikSampleUniverses {
public:
    // Made from `brain` when it has components, else from the built-in sample brain.
    explicit TarvikSampleUniverses(const std::optional<TarvikBrain>& brain,
                                   const tarvik::Clock& clock = tarvik::SystemClock::shared());

    // A small project of eight parts, for a computer that has opened no folder.
    static TarvikBrain sampleBrain();

    // The brain the universes were made from.
    const TarvikBrain& brain() const { return m_brain; }
    const TarvikPredictionCheck& lastCheck() const { return m_lastCheck; }
    tarvik::views::Tracked<std::vector<TarvikUniverse>> universes;

    // Keeps the universe's current state as a step labelled with the intent; an id no universe has
    // changes nothing.
    void advance(const std::string& id, const std::string& intent,
                 const tarvik::Clock& clock = tarvik::SystemClock::shared());

private:
    TarvikBrain m_brain;
    TarvikPredictionCheck m_lastCheck;
};
