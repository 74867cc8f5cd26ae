#pragma once

#include "TarvikKit/LiveIntents/LivePlan.hpp"

#include <set>
#include <string>
#include <vector>

struct TarvikWorkItem;

// Turns a live intent into a plan against the work in progress; the caller carries it out.
namespace TarvikLiveScheduler {

// `touches` are the paths the new intent works on, `inFlight` the paths the running work is editing.
TarvikLivePlan plan(const TarvikLiveIntent& intent, const std::vector<TarvikWorkItem>& currentWork, bool actionInFlight,
                    bool stageInFlight, const std::set<std::string>& touches, const std::set<std::string>& inFlight);

} // namespace TarvikLiveScheduler
