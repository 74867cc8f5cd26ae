/*
 * Keeps the record of one run while its owner moves it along. advance() saves the present stage as
 * a checkpoint before switching, attemptPath() sorts paths into touched and refused by the
 * contract's verdict, and the queries read the lists back without changing them. New checkpoints
 * go at the end of their list, which the lookups for the newest one depend on.
 */
#include "TarvikKit/Mission/Run.hpp"

#include <algorithm>

TarvikRun::TarvikRun(Fields fields)
    : stage(fields.stage),
      objective(std::move(fields.objective)),
      because(std::move(fields.because)),
      checkpoints(std::move(fields.checkpoints)),
      touched(std::move(fields.touched)),
      refusals(std::move(fields.refusals)),
      stoppedBecause(std::move(fields.stoppedBecause)),
      missionID(fields.missionID),
      attempt(fields.attempt),
      runState(fields.runState),
      asked(std::move(fields.asked)),
      model(std::move(fields.model)),
      effort(std::move(fields.effort)),
      budget(std::move(fields.budget)),
      events(std::move(fields.events)),
      artifactIDs(std::move(fields.artifactIDs)),
      verifications(std::move(fields.verifications)),
      agentIDs(std::move(fields.agentIDs)),
      m_id(fields.id),
      m_contract(std::move(fields.contract))
{}

// The contract starts with the request as its goal and two empty sets; fields not named here keep
// the defaults from Fields.
TarvikRun TarvikRun::started(const std::string& asked, const std::string& model, const tarvik::Uuid& missionID,
                             TarvikStage stage, const TarvikBudget& budget)
{
    return TarvikRun({.id = tarvik::Uuid::random(),
                      .contract = {tarvik::Uuid::random(), asked, {}, {}, true},
                      .stage = stage,
                      .objective = asked,
                      .missionID = missionID,
                      .attempt = 1,
                      .runState = TarvikRunState::running,
                      .asked = asked,
                      .model = model,
                      .budget = budget});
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
    // Built from the old stage and objective, so this must come before the assignments below. An
    // empty objective is replaced by the contract's goal.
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
    // A path allowed twice appears once in touched, which is a set, while each refused attempt
    // adds another entry to refusals.
    if (verdict.isAllowed())
        touched.insert(path);
    else
        refusals.push_back(path);
    return verdict;
}

std::optional<TarvikCheckpoint> TarvikRun::checkpoint(TarvikStage before) const
{
    // Searched from the back, so a stage that was left twice yields its later checkpoint.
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
    // Looks at the side effects listed in the checkpoints, by exact text match.
    return std::any_of(checkpoints.begin(), checkpoints.end(), [&](const TarvikCheckpoint& checkpoint) {
        return std::find(checkpoint.completedSideEffects.begin(), checkpoint.completedSideEffects.end(), sideEffect) !=
               checkpoint.completedSideEffects.end();
    });
}

// The order of the tests is the precedence: {verified, failed} gives failed, {failed, conflicted}
// gives conflicted and {verified, blocked} gives blocked.
TarvikVerificationStatus TarvikRun::outcome() const
{
    using Status = TarvikVerificationStatus;
    const auto any = [this](auto test) {
        return std::any_of(verifications.begin(), verifications.end(),
                           [&](const TarvikVerification& verification) { return test(verification.status); });
    };
    // Without this, an empty list would pass the all-verified test below.
    if (verifications.empty())
        return Status::unverified;
    if (any([](Status status) { return status == Status::conflicted; }))
        return Status::conflicted;
    if (any([](Status status) { return status == Status::failed; }))
        return Status::failed;
    // True when no status differs from verified, that is, when all of them are verified.
    if (!any([](Status status) { return status != Status::verified; }))
        return Status::verified;
    if (any([](Status status) { return status == Status::blocked; }))
        return Status::blocked;
    // A remaining mix counts as partial, such as {verified, unverified}; only a list that is
    // unverified throughout gets to the last line.
    if (any([](Status status) { return status != Status::unverified; }))
        return Status::partiallyVerified;
    return Status::unverified;
}

double TarvikRun::progress() const
{
    // Position 2 gives 0.4 and position 5 gives 1.0.
    return static_cast<double>(TarvikStages::position(stage)) / 5.0;
}
