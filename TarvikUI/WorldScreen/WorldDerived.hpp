#pragma once

#include "TarvikKit/Brain/ImpactAnalyser.hpp"
#include "TarvikKit/SystemModel/World.hpp"
#include "TarvikUI/WorldScreen/WorldScreen.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the panes derive from the screen's inputs, kept in the screen's node and worked out again
// only when the brain or the snapshots differ from the ones it was made from: a pane switch, a
// fold or a typed letter evaluates the body again, and redoing the regions, their facts or the
// comparison of snapshots for each would cost a pass over every edge of the brain. The inputs it
// was made from are kept shared: the same pointer again needs no comparing at all, and the kept
// pointer keeps its brain alive, so a new brain can never turn up at the same address.
struct TarvikWorldScreen::Derived {
    struct Map {
        std::vector<TarvikWorldGroup> groups;
        std::vector<TarvikWorldFacts> facts;
        // Removal impacts of the regions unfolded so far, by region id.
        std::map<std::string, TarvikImpact> removals;
    };
    struct Time {
        std::vector<TarvikSnapshot> ordered;
        // Each ordered snapshot's time taken, as the rows show it.
        std::vector<std::string> takenAt;
        std::optional<TarvikSystemEvolution> evolution;
    };

    const Map& map(const SharedBrain& brain);
    const TarvikImpact& removal(const TarvikWorldGroup& group, const SharedBrain& brain);
    const Time& time(const SharedSnapshots& snapshots);

private:
    SharedBrain m_mapBrain;
    Map m_map;
    // What the time pane shows of each snapshot besides its brain. A snapshot's id names one saved
    // state, brain included, so the brains need no comparing.
    struct SnapshotKey {
        tarvik::Uuid id;
        tarvik::Date takenAt;
        std::string label;
        bool restorable;
        friend bool operator==(const SnapshotKey&, const SnapshotKey&) = default;
    };
    SharedSnapshots m_timeSource;
    std::optional<std::vector<SnapshotKey>> m_timeSnapshots;
    Time m_time;
};
