#pragma once

#include "TarvikKit/Mission/Budget.hpp"
#include "TarvikKit/Mission/Checkpoint.hpp"
#include "TarvikKit/Mission/RunEvent.hpp"
#include "TarvikKit/Mission/RunState.hpp"
#include "TarvikKit/Mission/TaskContract.hpp"
#include "TarvikKit/Work/Verification.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

// The in-memory record of one mission run. It enforces no order of stages or states: its owner
// makes the moves and assigns the fields.
class TarvikRun {
public:
    // Every field of a run, named where the run is made.
    struct Fields {
        tarvik::Uuid id{};
        TarvikTaskContract contract{};
        TarvikStage stage = TarvikStage::understanding;
        std::string objective{};
        std::string because{};
        std::vector<TarvikCheckpoint> checkpoints{};
        std::set<std::string> touched{};
        std::vector<std::string> refusals{};
        std::optional<std::string> stoppedBecause{};
        std::optional<tarvik::Uuid> missionID{};
        std::int64_t attempt = 1;
        TarvikRunState runState = TarvikRunState::running;
        std::string asked{};
        std::optional<std::string> model{};
        std::optional<std::string> effort{};
        std::optional<TarvikBudget> budget{};
        std::vector<TarvikRunRecord> events{};
        std::vector<tarvik::Uuid> artifactIDs{};
        std::vector<TarvikVerification> verifications{};
        std::vector<tarvik::Uuid> agentIDs{};
    };
    explicit TarvikRun(Fields fields);

    // A fresh run of a mission just asked for: running, on its first attempt, with no record yet.
    static TarvikRun started(const std::string& asked, const std::string& model, const tarvik::Uuid& missionID,
                             TarvikStage stage, const TarvikBudget& budget);

    const tarvik::Uuid& id() const { return m_id; }
    const TarvikTaskContract& contract() const { return m_contract; }

    TarvikStage stage;
    std::string objective;
    std::string because;
    std::vector<TarvikCheckpoint> checkpoints;
    std::set<std::string> touched;
    std::vector<std::string> refusals;
    std::optional<std::string> stoppedBecause;
    std::optional<tarvik::Uuid> missionID;
    std::int64_t attempt;
    TarvikRunState runState;
    std::string asked;
    std::optional<std::string> model;
    std::optional<std::string> effort;
    std::optional<TarvikBudget> budget;
    std::vector<TarvikRunRecord> events;
    std::vector<tarvik::Uuid> artifactIDs;
    std::vector<TarvikVerification> verifications;
    std::vector<tarvik::Uuid> agentIDs;

    // Appends the event with a fresh id and the given time, unchanged.
    void record(TarvikRunEvent event, tarvik::Date at);
    // Stamps a checkpoint with the stage being left, then moves.
    void advance(TarvikStage to, std::string newObjective, std::string newBecause, tarvik::Date now);
    // The contract's verdict on a path the run tries to change (named apart from the `attempt`
    // count), links followed inside `folder` when given: allowed paths join `touched`, refused
    // ones `refusals`.
    TarvikContractVerdict attemptPath(const std::string& path, const std::set<std::string>& existing,
                                      const std::optional<std::filesystem::path>& folder = std::nullopt);
    // The newest checkpoint written when `before` was left.
    std::optional<TarvikCheckpoint> checkpoint(TarvikStage before) const;
    std::optional<TarvikCheckpoint> latestCheckpoint() const;
    bool hasPerformed(const std::string& sideEffect) const;
    TarvikVerificationStatus outcome() const;
    double progress() const;

    friend bool operator==(const TarvikRun&, const TarvikRun&) = default;

private:
    tarvik::Uuid m_id;
    TarvikTaskContract m_contract;
};
