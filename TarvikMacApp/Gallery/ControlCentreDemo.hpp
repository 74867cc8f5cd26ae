#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Brain/Snapshot.hpp"
#include "TarvikKit/SystemModel/WatchState.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TarvikMacModel;

// The gallery page of the control centre over the project open in the main window: its name, and
// the findings, health and integrity the brain checks give for its brain. Missions run headless
// and leave no record in the application, so the page shows no run and pausing does nothing;
// findings dismissed here stay dismissed while the window is open.
struct TarvikControlCentreDemo {
    static tarvik::views::View make(TarvikMacModel& model, std::function<void()> close);

    // The open folder's last component, else the brain's own name; empty with neither.
    static std::string projectName(const std::optional<std::string>& projectPath, const TarvikBrain* brain);
    // The newest snapshot whose facts differ from `brain`'s: what the findings compare against.
    static std::optional<TarvikBrain> earlier(const TarvikBrain& brain, const std::vector<TarvikSnapshot>& snapshots);
};
