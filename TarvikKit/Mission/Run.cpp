#include "TarvikKit/Mission/Run.hpp"

#include <algorithm>

TarvikRun::TarvikRun(tarvik::Uuid id, TarvikTaskContract contract, TarvikStage stage, std::string objective,
                     std::string because, std::vector<TarvikCheckpoint> checkpoints, std::set<std::string> touched,
                     std::vector<std::string> refusals, std::optional<std::string> stoppedBecause,
                     std::optional<tarvik::Uuid> missionID, std::int64_t attempt, TarvikRunState runState,
                     std::string asked, std::optional<std::string> model, std::optional<std::string> effort,
                     std::optional<TarvikBudget> budget, std::vector<TarvikRunRecord> events,
                     std::vector<tarvik::Uuid> artifactIDs, std::vector<TarvikVerification> verifications,
                     std::vector<tarvik::Uuid> agentIDs)
    : stage(stage),
      objective(std::move(objective)),
      because(std::move(because)),
      checkpoints(std::move(checkpoints)),
      touched(std::move(touched)),
      refusals(std::move(refusals)),
      stoppedBecause(std::move(stoppedBecause)),
      missionID(missionID),
      attempt(attempt),
      runState(runState),
      asked(std::move(asked)),
      model(std::move(model)),
      effort(std::move(effort)),
      budget(std::move(budget)),
      events(std::move(events)),
      artifactIDs(std::move(artifactIDs)),
      verifications(std::move(verifications)),
      agentIDs(std::move(agentIDs)),
      m_id(id),
      m_contract(std::move(contract))
{}

TarvikRun TarvikRun::started(const std::string& asked, const std::string& model, const tarvik::Uuid& missionID,
                             TarvikStage stage, const TarvikBudget& budget)
{
    return TarvikRun(tarvik::Uuid::random(), {tarvik::Uuid::random(), asked, {}, {}, true}, stage, asked, "", {}, {},
                     {}, std::nullopt, missionID, 1, TarvikRunState::running, asked, model, std::nullopt, budget, {},
                     {}, {}, {});
}

void TarvikRun::record(TarvikRunEvent event, tarvik::Date at)
{
    events.push_back({tarvik::Uuid::random(), at, std::move(event)});
}

void TarvikRun::advance(TarvikStage to, std::string newObjective, std::string newBecause, tarvik::Date now)
{
    std::vector<std::string> constraints;
    for (const std::string& path : m_contract.forbidden) // a set: already in ascending order
        constraints.push_back("must not touch " + path);
    checkpoints.push_back({tarvik::Uuid::random(),
                           now,
                           stage,
                           objective.empty() ? m_contract.goal : objective,
                           std::move(constraints),
                           {touched.begin(), touched.end()},
                           {},
                           {},
                           std::nullopt});
    stage = to;
    objective = std::move(newObjective);
    because = std::move(newBecause);
}

TarvikContractVerdict TarvikRun::attemptPath(const std::string& path, const std::set<std::string>& existing,
                                             const std::optional<std::filesystem::path>& folder)
{
    TarvikContractVerdict verdict = m_contract.check(path, existing, folder);
    if (verdict.isAllowed())
        touched.insert(path);
    else
        refusals.push_back(path);
    return verdict;
}

std::optional<TarvikCheckpoint> TarvikRun::checkpoint(TarvikStage before) const
{
    const auto found = std::find_if(
        checkpoints.rbegin(), checkpoints.rend(),
        [before](const TarvikCheckpoint& checkpoint) { return checkpoint.stage == before; });
    if (found == checkpoints.rend())
        return std::nullopt;
    return *found;
}

std::optional<TarvikCheckpoint> TarvikRun::latestCheckpoint() const
{
    if (checkpoints.empty())
        return std::nullopt;
    return checkpoints.back();
}

bool TarvikRun::hasPerformed(const std::string& sideEffect) const
{
    return std::any_of(checkpoints.begin(), checkpoints.end(), [&](const TarvikCheckpoint& checkpoint) {
        return std::find(checkpoint.completedSideEffects.begin(), checkpoint.completedSideEffects.end(), sideEffect) !=
               checkpoint.completedSideEffects.end();
    });
}

TarvikVerificationStatus TarvikRun::outcome() const
{
    using Status = TarvikVerificationStatus;
    const auto any = [this](auto test) {
        return std::any_of(verifications.begin(), verifications.end(),
                           [&](const TarvikVerification& verification) { return test(verification.status); });
    };
    if (verifications.empty())
        return Status::unverified;
    if (any([](Status status) { return status == Status::conflicted; }))
        return Status::conflicted;
    if (any([](Status status) { return status == Status::failed; }))
        return Status::failed;
    if (!any([](Status status) { return status != Status::verified; }))
        return Status::verified;
    if (any([](Status status) { return status == Status::blocked; }))
        return Status::blocked;
    if (any([](Status status) { return status != Status::unverified; }))
        return Status::partiallyVerified;
    return Status::unverified;
}

double TarvikRun::progress() const
{
    return static_cast<double>(TarvikStages::position(stage)) / 5.0;
}
