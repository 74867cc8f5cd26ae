#pragma once

#include "TarvikKit/Agent/Evidence.hpp"
#include "TarvikKit/Mission/Run.hpp"
#include "TarvikKit/Runtime/Turn.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

struct TarvikMissionVerifier;
struct TarvikModelChoice;
struct TarvikWorkItem;

// What a mission keeps as it goes, whether one worker or a team does it: the run, each step
// recorded in it and handed to `onEvent` in the same step, and the evidence the agents' calls
// leave for the verifier.
class TarvikMissionLog {
public:
    TarvikMissionLog(TarvikRun run, std::function<void(const TarvikRunEvent&)> onEvent);

    TarvikRun run;
    std::vector<TarvikEvidence> evidence;

    void record(TarvikRunEvent event);

    // Records the run started, and ends it failed when `root` can be no folder for a mission (see
    // TarvikMacHere::folderRefusal); true when it was refused.
    bool startedIn(const std::filesystem::path& root);
    // What an agent's turns did: each answered call as a tool call with its evidence, a call that
    // failed and each refusal as a failed tool, and the tokens against the budget. `who` names the
    // agent in the evidence's source and the refusals' sentences; empty for a mission's only worker.
    void turns(const std::vector<TarvikTurn>& turns, const tarvik::Uuid& agent, std::string_view who);
    // Has the verifier check `work`, whose tool calls `claimedBy` made, with the evidence so far, and
    // records the check and its verdict.
    TarvikVerification verify(const TarvikMissionVerifier& verifier, const TarvikWorkItem& work,
                              const tarvik::Uuid& claimedBy, const TarvikModelChoice& choice, std::stop_token stop);
    // Ends the run stopped in `state`, saying why.
    TarvikRun end(TarvikRunState state, std::string because);
    // Ends the run ready and completed.
    TarvikRun completed();

private:
    std::function<void(const TarvikRunEvent&)> m_onEvent;
};
