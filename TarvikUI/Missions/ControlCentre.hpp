#pragma once

#include "TarvikKit/Mission/Checkpoint.hpp"
#include "TarvikKit/Mission/Run.hpp"
#include "TarvikKit/SystemModel/Findings.hpp"
#include "TarvikKit/SystemModel/Health.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A read-only dashboard of one project and, when given, one mission run: conflicts with recorded
// decisions, findings, health, integrity, and the run's goal, stage ladder, objective, refusals and
// completion checklist. It changes none of its data: every press goes back through a callback.
struct TarvikControlCentre {
    std::string projectName;
    TarvikHealth health;
    std::optional<TarvikRun> run;
    std::optional<TarvikCompletion> completion;
    std::vector<TarvikConflict> conflicts;
    std::vector<TarvikFinding> findings;
    std::optional<TarvikIntegrityReport> integrity;
    std::function<void(const TarvikFinding&)> onDismiss;
    std::function<void(const TarvikConflict&)> onReview;
    std::function<void()> onPause;
    std::function<void()> onBack;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
