/*
 * Fills the control centre view from the model's current brain: findings, health and integrity are
 * worked out on each pass of the page. Findings also depend on an earlier snapshot that differs
 * from the brain, and on the dismissals kept in the page's own state. Without a brain those parts
 * stay empty and the name comes from the project path alone.
 */
#include "TarvikMacApp/Gallery/ControlCentreDemo.hpp"

#include "TarvikKit/SystemModel/Findings.hpp"
#include "TarvikKit/SystemModel/Health.hpp"
#include "TarvikKit/SystemModel/IntegrityEngine.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikUI/Missions/ControlCentre.hpp"
#include "TarvikUI/Team/TeamModel.hpp"

#include <filesystem>

using namespace tarvik::views;

namespace {

struct ControlCentrePage {
    TarvikMacModel* model;
    std::function<void()> close;

    View body(ViewContext& context) const
    {
        const auto watched = context.state<TarvikWatchState>("watched", TarvikWatchState{});
        const std::shared_ptr<const TarvikBrain> brain = model->sharedBrain();
        TarvikControlCentre centre{
            .projectName = TarvikControlCentreDemo::projectName(model->projectPath.get(), brain.get()),
            .health = {},
            .run = std::nullopt,
            .completion = std::nullopt,
            .conflicts = {},
            .findings = {},
            .integrity = std::nullopt,
            .onDismiss =
                [watched](const TarvikFinding& finding) {
                    // The state is copied, extended and set as a whole, so that the change goes
                    // through the state's setter. The next pass hands the dismissed ids to the
                    // watch.
                    TarvikWatchState changed = watched.get();
                    changed.dismissed.insert(finding.id);
                    watched.set(std::move(changed));
                },
            .onReview = [](const TarvikConflict&) {},
            .onPause = [] {},
            .onBack = close,
        };
        if (brain) {
            const auto& states = model->states.get();
            const auto previous = TarvikControlCentreDemo::earlier(*brain, *model->sharedSnapshots());
            const auto team = model->team.get();
            // With no team the count of those working is 0.
            const auto working = team ? static_cast<std::int64_t>(team->working.get().size()) : 0;
            // A null pointer stands for having no earlier state to compare with.
            centre.findings = TarvikAutopilot::watch(*brain, previous ? &*previous : nullptr, states, watched.get());
            centre.health = TarvikHealthReader::read(*brain, states, centre.conflicts, working);
            centre.integrity = TarvikIntegrityEngine::read(*brain);
        }
        return View(std::move(centre));
    }
};

} // namespace

std::string TarvikControlCentreDemo::projectName(const std::optional<std::string>& projectPath,
                                                 const TarvikBrain* brain)
{
    // A trailing slash leaves no file name, so the parent is used: "/work/site/" gives "site". The
    // root "/" gives an empty name and falls through to the brain's.
    if (projectPath) {
        const std::filesystem::path folder = std::filesystem::path(*projectPath).lexically_normal();
        const std::string name = (folder.has_filename() ? folder : folder.parent_path()).filename().string();
        if (!name.empty())
            return name;
    }
    return brain ? brain->name : std::string();
}

std::optional<TarvikBrain> TarvikControlCentreDemo::earlier(const TarvikBrain& brain,
                                                            const std::vector<TarvikSnapshot>& snapshots)
{
    TarvikBrain fresh = brain;
    // Walks from the end of the list and skips snapshots with the same facts as the brain. With A,
    // B and C, where C matches the brain and B does not, B is returned. If none differs, or the
    // list is empty, there is no earlier state.
    for (auto snapshot = snapshots.rbegin(); snapshot != snapshots.rend(); ++snapshot)
        if (!TarvikMacModel::sameFacts(fresh, snapshot->brain))
            return snapshot->brain;
    return std::nullopt;
}

View TarvikControlCentreDemo::make(TarvikMacModel& model, std::function<void()> close)
{
    // The page keeps the model's address, so the model must outlive the view.
    return View(ControlCentrePage{&model, std::move(close)});
}
