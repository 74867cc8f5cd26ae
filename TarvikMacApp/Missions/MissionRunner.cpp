/*
 * Takes a request through a worker agent, a checkpoint and a verdict, and returns the run record
 * built up along the way. The log owns that record, and the steps after its creation write through
 * log.run, so events and record move together. The order in run matters: folder check, work item
 * and agent entered in the kernel, context assembled, worker run, turns logged, checkpoint
 * written, then verification unless a stop was asked for. The helpers turn plain inputs and
 * finished turns into the kit's types and hold no state of their own.
 */
#include "TarvikMacApp/Missions/MissionRunner.hpp"

#include "TarvikEngine/Web.hpp"
#include "TarvikKit/Agent/GrantBridge.hpp"
#include "TarvikKit/Context/ContextEngine.hpp"
#include "TarvikKit/Context/ContextPackage.hpp"
#include "TarvikKit/Kernel/Kernel.hpp"
#include "TarvikKit/Model/ModelTable.hpp"
#include "TarvikKit/Rules/DomainPacks.hpp"
#include "TarvikKit/Rules/RuleEngine.hpp"
#include "TarvikKit/Runtime/Runtime.hpp"
#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikMacApp/Missions/MissionLog.hpp"
#include "TarvikMacApp/Missions/MissionTools.hpp"
#include "TarvikMacApp/Missions/MissionVerifier.hpp"
#include "TarvikMacApp/Pipeline/FunctionTransport.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"

#include <algorithm>

namespace fs = std::filesystem;
namespace MissionEvents = TarvikRunEvents;

namespace {

constexpr std::int64_t workerContextBudget = 111808;
// Used twice, as the reason the kernel gives when it cancels the agents and as the ending of the
// run, so both say the same thing.
constexpr std::string_view cancelledSentence = "The mission was stopped before it finished.";

} // namespace

TarvikAgentDefinition TarvikMissionRunner::workerDefinition(const std::string& asked, const TarvikAgentGrant& grant)
{
    // Only the mission text and the grant vary; the other fields are fixed for every worker. The
    // grant reaches the agent by two roads, as capabilities here and as the permission policy in
    // workerPolicy, so a change to what a grant means has to be made in both.
    TarvikAgentDefinition definition;
    definition.id = "worker";
    definition.version = 1;
    definition.origin = TarvikAgentOrigin::builtIn;
    definition.domain = TarvikDomain::development;
    definition.name = "Worker";
    definition.role = "engineer";
    definition.summary = "Does the work.";
    definition.mission = asked;
    definition.grant = TarvikGrantBridge::capabilities(grant);
    definition.autonomy = TarvikAutonomy::suggest;
    definition.maySpawn = 0;
    definition.maxDepth = 2;
    return definition;
}

namespace {

// Both texts go out as JSON strings, so quotes and line breaks inside a suspicious passage are
// escaped and cannot be mistaken for the labels around them.
std::string signalText(const TarvikInjectionScanner::Signal& signal)
{
    return "marker: " + tarvik::json::dump(tarvik::json::Value(signal.marker)) +
           ", excerpt: " + tarvik::json::dump(tarvik::json::Value(signal.excerpt));
}

// What the worker starts from: where it works, what the person asked and the rules that bind it.
// A suspicious passage in any of them is recorded, not acted on.
TarvikContextPackage workerContext(const std::filesystem::path& root, const std::string& asked,
                                   const std::vector<TarvikInstruction>& rules, TarvikMissionLog& log)
{
    // Each piece carries its own trust: system for the workspace sentence, user for the request,
    // and for a rule whatever trust the rule came with. All get relevance 1.0, so relevance alone
    // ranks none above another.
    std::vector<TarvikContextItem> items{
        TarvikMissionRunner::contextItem(
            TarvikContextItem::Kind::instruction,
            {"The workspace is " + root.string() +
                 ". Do the work with the tools you have; do not describe what you would do.",
             TarvikTrust::system, "tarvik", std::nullopt},
            1.0),
        TarvikMissionRunner::contextItem(TarvikContextItem::Kind::conversation,
                                         {asked, TarvikTrust::user, "the person", std::nullopt}, 1.0)};
    for (const TarvikInstruction& rule : rules)
        items.push_back(TarvikMissionRunner::contextItem(TarvikContextItem::Kind::instruction,
                                                         {rule.text, rule.trust, rule.source, std::nullopt}, 1.0));
    TarvikContextPackage context = TarvikContextEngine::assemble(std::move(items), workerContextBudget);
    for (const auto& signal : context.suspicious)
        log.record(MissionEvents::ToolFalseSuccess{"context", signalText(signal)});
    return context;
}

// Starts from guided mode and lifts it for the run action alone; writing is not preauthorized
// here, whatever the grant says. Permission for commands or for tests is enough, since both end in
// the same action.
TarvikPermissionPolicy workerPolicy(const TarvikAgentGrant& grant)
{
    TarvikPermissionPolicy policy(TarvikPermissionMode::guided);
    if (grant.permission(TarvikCapability::runCommands) == TarvikPermission::allowed ||
        grant.permission(TarvikCapability::runTests) == TarvikPermission::allowed)
        policy.preauthorize(TarvikFileRequest::Action::run, true);
    return policy;
}

// The checkpoint before the check: what was touched and which commands ran, for a run taken up again.
void writeCheckpoint(TarvikMissionLog& log, const TarvikWorkItem& work)
{
    // Reads log.evidence and run.touched as they stand, so the turns must be logged first or the
    // checkpoint would list nothing.
    TarvikRun& run = log.run;
    std::vector<std::string> sideEffects;
    for (const TarvikEvidence& record : log.evidence)
        if (record.kind == TarvikEvidenceKind::commandOutput)
            sideEffects.push_back("tool:" + record.source + ":" + record.id.string());
    run.checkpoints.push_back({.id = tarvik::Uuid::random(),
                               .at = tarvik::SystemClock::shared().now(),
                               .stage = TarvikStage::verifying,
                               .objective = run.asked,
                               .constraints = {},
                               .touched = {run.touched.begin(), run.touched.end()},
                               .completedSideEffects = std::move(sideEffects),
                               .workStates = {{work.id, TarvikWorkState::verifying()}},
                               .budget = run.budget});
    // The count is taken after the push, so the first checkpoint is reported as 1.
    log.record(MissionEvents::CheckpointWritten{static_cast<std::int64_t>(run.checkpoints.size())});
}

} // namespace

TarvikModelChoice TarvikMissionRunner::modelChoice(const std::string& model)
{
    // The provider is worked out from the id in the request rather than from the name passed in,
    // so provider and id agree even when the request carries a different id from that name.
    const TarvikAgentRequest request = TarvikModel::agentRequest(model, TarvikModel::defaultEffort(model));
    return {std::string(tarvik::wire::providerOf(request.modelID)), request.modelID, request.effort, true};
}

TarvikWorkItem TarvikMissionRunner::workItem(const std::string& asked, const TarvikDoneCriteria& contract,
                                             tarvik::Date now)
{
    // The title is the request cut at 60 for display; the full text stays in asked, and nothing
    // should read the title as the task.
    return TarvikWorkItem::fresh({.level = TarvikWorkLevel::mission,
                                  .asked = asked,
                                  .title = tarvik::text::prefix(asked, 60),
                                  .criteria = contract},
                                 now);
}

// Maps a tool's name to the kind of evidence its result counts as. The names must match those in
// the tool table exactly; one that is not listed, such as git_status, falls through to assertion.
// writeCheckpoint picks out the commandOutput records, so moving a name in or out of that kind
// also changes which side effects a checkpoint lists.
TarvikEvidenceKind TarvikMissionRunner::evidenceKind(std::string_view tool)
{
    if (tool == "run_command")
        return TarvikEvidenceKind::commandOutput;
    if (tool == "git_diff")
        return TarvikEvidenceKind::diff;
    if (tool == "read_file" || tool == "list_files" || tool == "search_files" || tool == "create_file" ||
        tool == "edit_file")
        return TarvikEvidenceKind::file;
    if (tool == "web_fetch")
        return TarvikEvidenceKind::apiResponse;
    return TarvikEvidenceKind::assertion;
}

// Turns without text leave no blank line: "Reading", "" and "Done" give two lines. With no text at
// all the result is empty, which run tests for before using it as a reason.
std::string TarvikMissionRunner::spoken(const std::vector<TarvikTurn>& turns)
{
    std::vector<std::string> texts;
    for (const TarvikTurn& turn : turns)
        if (!turn.text.empty())
            texts.push_back(turn.text);
    return tarvik::text::joined(texts, "\n");
}

std::optional<std::string> TarvikMissionRunner::cutShort(const std::vector<TarvikTurn>& turns)
{
    // Only the last turn decides. If it still asked for tools it was not a closing answer, so
    // there is nothing to report here.
    if (turns.empty() || !turns.back().calls.empty())
        return std::nullopt;
    const TarvikTurn& last = turns.back();
    // Tested before the stop reasons because a failed call's text is itself the explanation and is
    // returned without a lead-in.
    if (last.callFailed)
        return last.text;
    const std::string said = last.text.empty() ? "" : " It said: " + tarvik::text::prefix(last.text, 200);
    if (last.stop == TarvikStopReason::lengthCapped)
        return "The worker's answer was cut off at its length limit." + said;
    if (last.stop == TarvikStopReason::refused)
        return "The worker's model refused to go on." + said;
    return std::nullopt;
}

std::vector<std::pair<const TarvikToolCall*, const TarvikToolResult*>> TarvikMissionRunner::answeredCalls(
    const TarvikTurn& turn)
{
    // The runtime lists refused calls among the calls without a result, so results are matched to
    // calls by the call's id rather than by position.
    std::vector<std::pair<const TarvikToolCall*, const TarvikToolResult*>> answered;
    // Keeps the order of the calls: calls a, b, c with results for c and a give the pairs a and c.
    // The pairs hold pointers into the turn, so they are valid only while that turn lives and its
    // vectors are left unchanged.
    for (const TarvikToolCall& call : turn.calls) {
        const auto result = std::find_if(turn.results.begin(), turn.results.end(),
                                         [&](const TarvikToolResult& result) { return result.callID == call.id; });
        if (result != turn.results.end())
            answered.emplace_back(&call, &*result);
    }
    return answered;
}

TarvikContextItem TarvikMissionRunner::contextItem(TarvikContextItem::Kind kind, TarvikContent content,
                                                   double relevance)
{
    TarvikContextItem item(tarvik::Uuid::random(), kind, std::move(content), relevance);
    // Estimated from the item's own copy of the text, because the content parameter has been moved
    // from by now and must not be read.
    item.estimatedTokens = TarvikContextItem::estimate(item.content.text);
    return item;
}

std::vector<std::shared_ptr<TarvikAgentTool>> TarvikMissionRunner::workerTools() const
{
    // Two shells with different access are made here: the writable one goes to the tools that run
    // scripts and recipes, the other only to git. The git object copies its shell, so the
    // temporary it is made from may go away at once.
    const TarvikWorkspace workspace(root);
    const TarvikMissionShell shell(TarvikMacHere::FolderAccess::writable);
    // git only looks here, so it sees the folder read-only.
    const TarvikGit git = TarvikMissionShell(TarvikMacHere::FolderAccess::readOnly).git();
    std::vector<std::shared_ptr<TarvikAgentTool>> tools{
        std::make_shared<TarvikFolderTool>(TarvikFolderTool::Kind::readFile, workspace),
        std::make_shared<TarvikFolderTool>(TarvikFolderTool::Kind::searchFiles, workspace),
        std::make_shared<TarvikFolderTool>(TarvikFolderTool::Kind::listFiles, workspace),
        std::make_shared<TarvikFolderTool>(TarvikFolderTool::Kind::editFile, workspace),
        std::make_shared<TarvikFolderTool>(TarvikFolderTool::Kind::createFile, workspace),
        std::make_shared<TarvikWebFetchTool>(std::make_shared<const TarvikWeb>(TarvikWeb::Limits::standard())),
        std::make_shared<TarvikRunScriptTool>(workspace, shell),
    };
    // The recipe tool is offered only when the kind of project is known, so the model is not shown
    // a build or test it could not start.
    const auto project = TarvikFolderProject::detect(root);
    if (project.kind != TarvikFolderProjectKind::unknown)
        tools.push_back(std::make_shared<TarvikRunRecipeTool>(project, shell));
    if (TarvikGit::isRepository(root)) {
        tools.push_back(std::make_shared<TarvikGitTool>(TarvikGitTool::Kind::status, root, git));
        tools.push_back(std::make_shared<TarvikGitTool>(TarvikGitTool::Kind::diff, root, git));
    }
    return tools;
}

TarvikRun TarvikMissionRunner::run(const std::string& asked, const std::string& model,
                                   const TarvikDoneCriteria& contract, const TarvikAgentGrant& grant,
                                   const TarvikBudget& budget, std::stop_token stop) const
{
    const tarvik::Clock& clock = tarvik::SystemClock::shared();
    const TarvikWorkItem work = TarvikMissionRunner::workItem(asked, contract, clock.now());
    // The run exists from this point on, so even a folder that is turned away leaves a record.
    // When startedIn returns true the run has already been ended in the log and is returned as it
    // is.
    TarvikMissionLog log(TarvikRun::started(asked, model, work.id, TarvikStage::understanding, budget), onEvent);
    if (log.startedIn(root))
        return log.run;

    const TarvikModelChoice choice = modelChoice(model);
    const TarvikAgentDefinition definition = workerDefinition(asked, grant);
    const tarvik::Uuid worker = tarvik::Uuid::random();
    log.run.agentIDs.push_back(worker);
    log.record(MissionEvents::AgentSpawned{worker, definition.role});

    // The kernel is declared before the stop callback and the runtime, so it is destroyed after
    // them. That matters because the callback holds a reference to it and may run on the thread
    // that asks for the stop; its destructor waits for a call in progress there. The work goes in
    // before the agent, which names it by id. If the stop was already requested, the callback runs
    // as soon as it is constructed, so the agent has to be registered by then.
    TarvikKernel kernel(TarvikKernel::Limits::standard(), clock);
    kernel.add(work);
    kernel.register_(TarvikAgentInstance(worker, definition.id, work.id, std::nullopt, 0, clock));
    // A stop request cancels whichever agent is working, through the kernel, and reaches the model
    // call and the running tool through the token.
    const std::stop_callback cancelOnStop(stop, [&kernel] { kernel.cancelAll(std::string(cancelledSentence)); });

    // The gateway chosen here serves both the worker and the verifier, so replacing it replaces
    // the model for the whole mission.
    const TarvikModelGateway chosenGateway = gateway ? *gateway : TarvikFunctionTransport::gateway(token);
    const auto tools = workerTools();
    // An empty list that was set means no rules at all; only an absent one brings in the rules of
    // the definition.
    const std::vector<TarvikRule> followed = rules ? *rules : TarvikDomainPacks::rules(definition);
    const TarvikContextPackage context = workerContext(
        root, asked,
        TarvikRuleEngine::instructions(TarvikRuleEngine::relevant(followed, {}, &definition, std::nullopt)), log);
    log.run.stage = TarvikStage::implementing;
    TarvikAgentRuntime runtime(definition, worker, chosenGateway, kernel, tools, workerPolicy(grant),
                               TarvikAgentRuntime::Settings::standard(), clock);
    const std::vector<TarvikTurn> turns = runtime.run(work, context, choice, stop);
    log.record(MissionEvents::AgentFinished{worker});

    const bool madeCalls = std::any_of(turns.begin(), turns.end(),
                                       [](const TarvikTurn& turn) { return !turn.calls.empty(); });
    // Also true when there are no turns at all. This records the failure without ending the run:
    // the turns are still logged and checked, and a verdict other than verified sets the reason
    // anew below.
    if (!madeCalls) {
        std::string reason = spoken(turns);
        if (reason.empty())
            reason = "The agent made no tool calls and said nothing.";
        log.run.stoppedBecause = reason;
        log.record(MissionEvents::Failed{reason});
    }
    // Logged and checkpointed before the stop is looked at, so a cancelled run still shows what
    // the worker had done.
    log.turns(turns, worker, "");
    writeCheckpoint(log, work);

    // Nobody is left to verify for: the run ends where the person stopped it.
    if (stop.stop_requested())
        return log.end(TarvikRunState::cancelled, std::string(cancelledSentence));

    const TarvikMissionVerifier verifier{root, chosenGateway, &kernel, tools};
    const TarvikVerification verification = log.verify(verifier, work, worker, choice, stop);
    if (verification.status == TarvikVerificationStatus::verified)
        return log.completed();
    // The verdict stands; what cut the worker short is what the person needs to know first.
    TarvikRun& run = log.run;
    // Stage, state and reason are set before the event is recorded, since the event carries the
    // state read from the run.
    run.stage = TarvikStage::stopped;
    run.runState = TarvikRunState::failed;
    run.stoppedBecause = verification.reason;
    // With the cause "The worker's model refused to go on." and the verdict "Tests fail." the
    // person reads both in that order. Without a cause the verdict's reason stands alone, and it
    // may be absent.
    if (const auto cause = cutShort(turns))
        run.stoppedBecause = *cause + (verification.reason ? " " + *verification.reason : std::string());
    log.record(MissionEvents::RunFinished{run.runState});
    return run;
}
