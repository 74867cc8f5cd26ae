/*
 * Works out when a live intent takes effect, which work it replaces and what the person is told.
 * The work list and the two in-flight flags are first reduced to a list of ids and one boundary,
 * and the switch on the intent's kind then picks from them. It keeps no state and starts or stops
 * nothing itself.
 */
#include "TarvikKit/LiveIntents/LiveScheduler.hpp"

#include "TarvikKit/Work/WorkItem.hpp"

#include <algorithm>

namespace TarvikLiveScheduler {

TarvikLivePlan plan(const TarvikLiveIntent& intent, const std::vector<TarvikWorkItem>& currentWork, bool actionInFlight,
                    bool stageInFlight, const std::set<std::string>& touches, const std::set<std::string>& inFlight)
{
    // Items in other states are not listed, so an override does not supersede them.
    std::vector<tarvik::Uuid> running;
    for (const auto& item : currentWork) {
        const auto kind = item.state.kind();
        if (kind == TarvikWorkState::Kind::running || kind == TarvikWorkState::Kind::verifying)
            running.push_back(item.id);
    }
    // An action wins over a stage: with both flags set the boundary is afterAction.
    const auto inFlightBoundary = actionInFlight  ? TarvikSafeBoundary::afterAction
                                  : stageInFlight ? TarvikSafeBoundary::afterStage
                                                  : TarvikSafeBoundary::now;
    using B = TarvikSafeBoundary;
    using Kind = TarvikLiveIntent::Kind;

    switch (intent.kind()) {
    case Kind::newWork:
    case Kind::extend: {
        const bool overlaps = std::any_of(inFlight.begin(), inFlight.end(),
                                          [&](const std::string& path) { return touches.contains(path); });
        // With work running, an intent that names no paths is taken to overlap, since nothing
        // shows that it does not. If a.cpp is in flight and the intent touches a.cpp and b.cpp,
        // one shared path is enough. The boundary stays now; dependsOnCurrent is what marks the
        // wait.
        if (overlaps || (!running.empty() && touches.empty()))
            return {intent, B::now,
                    {},     true,
                    true,   "Queued. It touches what is being edited right now, so it starts when that finishes."};
        return {intent, B::now, {}, true, false, "Queued alongside \u2014 it does not touch the same files."};
    }
    case Kind::modify:
        return {intent, inFlightBoundary, {}, false, false, "Folding this into what is already running."};
    case Kind::override:
        if (!running.empty())
            return {intent,
                    inFlightBoundary,
                    std::move(running),
                    true,
                    false,
                    "This replaces what is running. Finishing the current step first so nothing is left "
                    "half-written, then re-planning."};
        return {intent, inFlightBoundary, {}, true, false, "Taking the new direction."};
    case Kind::question: return {intent, B::now, {}, false, false, "Answering without touching the work in progress."};
    case Kind::interrupt:
        // Only an action delays a pause; a stage in flight alone does not.
        if (actionInFlight)
            return {intent, B::afterAction, {}, false, false, "Finishing the current step, then pausing."};
        return {intent, B::now, {}, false, false, "Paused."};
    case Kind::cancel:
        // The boundary is afterAction whatever the flags say.
        return {intent, B::afterAction,
                {},     false,
                false,  "Stopping everything. What has already been written stays; nothing new will be."};
    case Kind::resume: return {intent, B::now, {}, false, false, "Carrying on."};
    }
    return {intent, B::now, {}, false, false, ""};
}

} // namespace TarvikLiveScheduler
