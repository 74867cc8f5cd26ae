/*
 * Keeps a mission's run, its evidence and its listener in step. Each change of stage goes through
 * `record`, which stamps the event into the run and then hands it to the listener. Agents' turns
 * become tool events, evidence, touched files and spent tokens; `verify` judges the work on the
 * evidence gathered so far, so the turns have to be logged before it. `end` or `completed` then
 * sets the final state and returns a copy of the run.
 */
#include "TarvikMacApp/Missions/MissionLog.hpp"

#include "TarvikMacApp/AgentTools/MacHere.hpp"
#include "TarvikMacApp/Missions/MissionRunner.hpp"
#include "TarvikMacApp/Missions/MissionVerifier.hpp"
#include "TarvikPlatform/Time.hpp"

namespace MissionEvents = TarvikRunEvents;

namespace {

// Nobody is asked during a mission, so a call that would wait for a person's approval is reported
// as not done rather than as waiting.
std::string headlessSentence(const TarvikToolRefusal& refusal)
{
    if (const auto* waiting = std::get_if<TarvikToolRefusal::NeedsApproval>(&refusal.value))
        return std::string(tarvik::rawName(waiting->request.action)) + " on " + waiting->request.path +
               " needs a person's approval, and nobody is asked during a mission, so it was not done.";
    return refusal.sentence();
}

} // namespace

TarvikMissionLog::TarvikMissionLog(TarvikRun run, std::function<void(const TarvikRunEvent&)> onEvent)
    : run(std::move(run)), m_onEvent(std::move(onEvent))
{}

// The run takes the event first, so it is already on record when the listener hears of it. The
// listener may be empty and runs on the caller's thread.
void TarvikMissionLog::record(TarvikRunEvent event)
{
    run.record(event, tarvik::SystemClock::shared().now());
    if (m_onEvent)
        m_onEvent(event);
}

bool TarvikMissionLog::startedIn(const std::filesystem::path& root)
{
    record(MissionEvents::RunStarted{});
    std::optional<std::string> refused = TarvikMacHere::folderRefusal(root);
    if (refused)
        end(TarvikRunState::failed, std::move(*refused));
    // Moving the text out leaves the optional engaged, so this still tells whether the folder was
    // refused.
    return refused.has_value();
}

// With `who` "Ada" and a tool "read", the evidence's source is "Ada:read" and a refusal's sentence
// starts with "Ada: "; with an empty `who` the source is just "read".
void TarvikMissionLog::turns(const std::vector<TarvikTurn>& turns, const tarvik::Uuid& agent, std::string_view who)
{
    const std::string named = who.empty() ? std::string() : std::string(who) + ":";
    const tarvik::Clock& clock = tarvik::SystemClock::shared();
    for (const TarvikTurn& turn : turns) {
        for (const auto& [call, result] : TarvikMissionRunner::answeredCalls(turn)) {
            record(MissionEvents::ToolCalled{call->tool, agent});
            // Added before its event, which takes the new entry's id. Failed calls leave evidence
            // too.
            evidence.emplace_back(tarvik::Uuid::random(), TarvikMissionRunner::evidenceKind(call->tool),
                                  named + call->tool, result->output.text, clock.now(), agent, std::nullopt);
            record(MissionEvents::EvidenceRecorded{evidence.back().id});
            // A failure without an error text of its own is explained by the call's output.
            if (result->status != TarvikToolResult::Status::ok)
                record(MissionEvents::ToolFailed{call->tool, result->error.value_or(result->output.text)});
            run.touched.insert(result->touched.begin(), result->touched.end());
        }
        for (const TarvikToolRefusal& refusal : turn.refusals)
            record(
                MissionEvents::ToolFailed{"refused", (named.empty() ? "" : named + " ") + headlessSentence(refusal)});
        // A count the model did not report adds 0: 1200 tokens in and none given for out add 1200.
        // The limit is not checked here.
        if (run.budget)
            run.budget->spent += turn.inputTokens.value_or(0) + turn.outputTokens.value_or(0);
    }
}

// Leaves the run in the verifying state whatever the verdict, so the caller still has to finish it
// with `end` or `completed`.
TarvikVerification TarvikMissionLog::verify(const TarvikMissionVerifier& verifier, const TarvikWorkItem& work,
                                            const tarvik::Uuid& claimedBy, const TarvikModelChoice& choice,
                                            std::stop_token stop)
{
    run.stage = TarvikStage::verifying;
    run.runState = TarvikRunState::verifying;
    record(MissionEvents::VerificationStarted{work.id});
    // Stored before the finishing event, which reads its status from the stored entry.
    run.verifications.push_back(verifier.check(work, run.asked, evidence, claimedBy, choice, stop));
    record(MissionEvents::VerificationFinished{work.id, run.verifications.back().status});
    return run.verifications.back();
}

TarvikRun TarvikMissionLog::end(TarvikRunState state, std::string because)
{
    run.stage = TarvikStage::stopped;
    run.runState = state;
    // Copied here because the reason is moved into the event on the next line.
    run.stoppedBecause = because;
    record(MissionEvents::Failed{std::move(because)});
    record(MissionEvents::RunFinished{run.runState});
    return run;
}

TarvikRun TarvikMissionLog::completed()
{
    run.stage = TarvikStage::ready;
    run.runState = TarvikRunState::completed;
    record(MissionEvents::RunFinished{run.runState});
    return run;
}
