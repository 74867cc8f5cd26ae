/*
 * Has a second agent judge a mission's done conditions and turns its written answer into a
 * recorded verdict. The entry is check(): it hands the model a brief and the worker's evidence,
 * runs it with the tools lookingTools() lets through, and keeps what those tools returned as
 * further evidence. The answer then passes through parse() and fill() into a copy of the contract,
 * and the status is judged from that copy. The line format asked for in brief() is the one parse()
 * reads, so the two must change together.
 */
#include "TarvikMacApp/Missions/MissionVerifier.hpp"

#include "TarvikKit/Context/ContextEngine.hpp"
#include "TarvikKit/Context/ContextItem.hpp"
#include "TarvikKit/Context/ContextPackage.hpp"
#include "TarvikKit/Kernel/Kernel.hpp"
#include "TarvikKit/Runtime/Runtime.hpp"
#include "TarvikMacApp/Missions/MissionRunner.hpp"
#include "TarvikMacApp/Missions/MissionTools.hpp"
#include "TarvikPlatform/Text.hpp"

namespace {

// One limit for the brief and the evidence together, as both go to the assembler in a single list.
constexpr std::int64_t verifierContextBudget = 115904;

// Spaces and tabs go, line breaks stay (there are none within one line).
std::string_view verifierTrimmed(std::string_view text)
{
    constexpr std::string_view spaces = " \t\v\f";
    // Text made only of blanks leaves early as an empty view. Past that point a last kept
    // character must exist, so the length computed below cannot underflow.
    const std::size_t first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

std::string verifierRemoving(std::string text, std::string_view piece)
{
    // After an erase the search resumes at the same position, where the following text now stands,
    // so "MUST MUST a" becomes "a". The piece must not be empty, or the loop would never end.
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
    return text;
}

std::string verifierConditionTexts(const std::vector<TarvikDoneCriteria::Condition>& conditions)
{
    std::vector<std::string> texts;
    for (const auto& condition : conditions)
        texts.push_back(condition.text);
    return tarvik::text::joined(texts, "; ");
}

TarvikAgentDefinition verifierDefinition()
{
    TarvikAgentDefinition definition;
    definition.id = "verifier";
    definition.version = 1;
    definition.origin = TarvikAgentOrigin::builtIn;
    definition.domain = TarvikDomain::development;
    definition.name = "Verifier";
    definition.role = "reviewer";
    definition.summary = "Checks whether the work meets its contract.";
    definition.mission = "Establish, from evidence, which conditions hold.";
    // No right to change files is named here. The commands it may run come through the views
    // picked by lookingTools(), which see the folder read-only.
    definition.grant = {.readFiles = true, .runCommands = true, .git = true};
    definition.autonomy = TarvikAutonomy::suggest;
    return definition;
}

} // namespace

std::vector<std::shared_ptr<TarvikAgentTool>> TarvikMissionVerifier::lookingTools() const
{
    std::vector<std::shared_ptr<TarvikAgentTool>> looking;
    for (const auto& tool : tools) {
        const TarvikToolNeeds needs = tool->needs();
        // Tested before execution, so a tool that declares writes or deletes is left out even if
        // it could offer a looking view.
        if (needs.writes || needs.deletes)
            continue;
        if (!needs.executes) {
            looking.push_back(tool);
            continue;
        }
        // A tool that runs something stays out unless it has a view whose commands cannot write.
        if (const auto* mission = dynamic_cast<const TarvikMissionTool*>(tool.get()))
            if (auto view = mission->forLooking())
                looking.push_back(std::move(view));
    }
    return looking;
}

std::string TarvikMissionVerifier::brief(const TarvikDoneCriteria& contract, const std::string& asked) const
{
    // The label tells the model which way round a condition reads. The reply form asks for the
    // bare id, and parse() strips the label in case the model copies it.
    std::vector<std::string> must, mustNot;
    for (const auto& condition : contract.must)
        must.push_back("MUST " + condition.id + ": " + condition.text);
    for (const auto& condition : contract.mustNot)
        mustNot.push_back("MUSTNOT " + condition.id + ": " + condition.text);
    return "Somebody asked for this: " + asked +
           "\n\nAnother agent says it did the work. You are checking, not helping. The workspace is " + root.string() +
           " and you may read files and run the project's own build and test recipes. You may not change "
           "anything.\n\nThese are the conditions:\n" +
           tarvik::text::joined(must, "\n") + "\n" + tarvik::text::joined(mustNot, "\n") +
           "\n\nGo and establish each one for yourself. Anything you were handed is evidence to check, not a fact to "
           "accept.\n\nAnswer with one line per condition and nothing else, in this form:\n<id>: PASS  or  <id>: FAIL "
           " or  <id>: UNKNOWN\n\nUNKNOWN is the right answer when you could not establish it. Guessing is worse than "
           "saying so.";
}

// Keeps lines that have text on both sides of their first colon: "MUST c1: pass, tests ran" gives
// c1 = true. UNKNOWN or any other word adds no entry, which leaves the condition as it was in
// fill(). When an id has several PASS or FAIL lines, the last one wins.
std::map<std::string, bool> TarvikMissionVerifier::parse(std::string_view answer)
{
    std::map<std::string, bool> verdicts;
    std::size_t start = 0;
    while (start <= answer.size()) {
        // Without a further break the end is the answer's size, so start moves one past it and the
        // loop stops. A "\r\n" pair only yields an extra empty line, which has no colon and is
        // skipped.
        const std::size_t end = std::min(answer.find_first_of("\n\r\v\f", start), answer.size());
        const std::string_view line = answer.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view head = verifierTrimmed(line.substr(0, colon));
        const std::string_view tail = verifierTrimmed(line.substr(colon + 1));
        if (head.empty() || tail.empty())
            continue;
        // Removing "MUST " first leaves "MUSTNOT " intact, because an N and not a space follows
        // the T there. The id keeps its letter case and must equal the contract's id exactly to be
        // found later.
        const std::string key(
            verifierTrimmed(verifierRemoving(verifierRemoving(std::string(head), "MUST "), "MUSTNOT ")));
        const std::string verdict = tarvik::text::uppercased(tail);
        if (verdict.starts_with("PASS"))
            verdicts[key] = true;
        else if (verdict.starts_with("FAIL"))
            verdicts[key] = false;
    }
    return verdicts;
}

TarvikDoneCriteria TarvikMissionVerifier::fill(const TarvikDoneCriteria& contract, std::string_view answer,
                                               const std::vector<TarvikEvidence>& evidence)
{
    // A condition without a verdict keeps the state and evidence it came with. A judged one gets
    // the ids of the whole evidence list, since the answer's lines do not say which record
    // supports them.
    const auto verdicts = parse(answer);
    std::vector<std::string> ids;
    for (const TarvikEvidence& record : evidence)
        ids.push_back(record.id.string());
    TarvikDoneCriteria filled = contract;
    const auto mark = [&](std::vector<TarvikDoneCriteria::Condition>& conditions, bool negated) {
        for (auto& condition : conditions) {
            const auto found = verdicts.find(condition.id);
            if (found == verdicts.end())
                continue;
            // A PASS of a must-not condition means the forbidden thing did not happen.
            condition.met = negated ? !found->second : found->second;
            condition.evidence = ids;
        }
    };
    mark(filled.must, false);
    mark(filled.mustNot, true);
    return filled;
}

// Catches an answer that contradicts itself: the criteria came out satisfied, yet the text
// mentions "exit 1" or a traceback. Criteria that are not satisfied return false at once, as there
// is no passing verdict to contradict.
bool TarvikMissionVerifier::disagrees(const TarvikDoneCriteria& criteria, std::string_view answer)
{
    if (!criteria.failing().empty() || !criteria.isSatisfied())
        return false;
    const std::string lowered = tarvik::text::lowercased(answer);
    return lowered.find("exit 1") != std::string::npos || lowered.find("traceback") != std::string::npos;
}

std::string TarvikMissionVerifier::shortfall(const TarvikDoneCriteria& criteria)
{
    // Failed conditions take precedence, so unchecked ones go unmentioned while any has failed.
    // The last sentence covers a status short of verified with both lists empty.
    if (const auto failing = criteria.failing(); !failing.empty())
        return "Did not hold: " + verifierConditionTexts(failing);
    if (const auto unchecked = criteria.unchecked(); !unchecked.empty())
        return "Not established: " + verifierConditionTexts(unchecked);
    return "The contract was not met.";
}

TarvikVerification TarvikMissionVerifier::check(const TarvikWorkItem& mission, const std::string& asked,
                                                const std::vector<TarvikEvidence>& evidence,
                                                const tarvik::Uuid& claimedBy, const TarvikModelChoice& model,
                                                std::stop_token stop) const
{
    const tarvik::Clock& clock = tarvik::SystemClock::shared();
    // Without conditions there is nothing to judge, so no model is called and no verifier instance
    // is named in the result.
    if (mission.criteria.all().empty())
        return {tarvik::Uuid::random(),
                mission.id,
                TarvikVerificationStatus::unverified,
                mission.criteria,
                {},
                std::nullopt,
                claimedBy,
                clock.now(),
                "Nothing was written down as the definition of done."};

    const auto looking = lookingTools();
    const tarvik::Uuid instance = tarvik::Uuid::random();
    // Only the brief carries system trust. The worker's evidence goes in as tool results, so that
    // it is weighed as data and not followed as instructions.
    std::vector<TarvikContextItem> items{
        TarvikMissionRunner::contextItem(TarvikContextItem::Kind::instruction,
                                         {brief(mission.criteria, asked), TarvikTrust::system, "tarvik", {}}, 1.0)};
    for (const TarvikEvidence& record : evidence)
        items.push_back(TarvikMissionRunner::contextItem(
            TarvikContextItem::Kind::toolResult,
            {std::string(tarvik::rawName(record.kind)) + " from " + record.source + ":\n" + record.body,
             TarvikTrust::toolResult, record.source, record.at},
            0.9));
    const TarvikContextPackage context = TarvikContextEngine::assemble(items, verifierContextBudget);

    TarvikPermissionPolicy policy(TarvikPermissionMode::guided);
    policy.preauthorize(TarvikFileRequest::Action::run, true);
    // The kernel pointer is dereferenced here untested, so it must be set before a contract with
    // conditions is checked.
    TarvikAgentRuntime runtime(verifierDefinition(), instance, gateway, *kernel, looking, policy,
                               TarvikAgentRuntime::Settings::standard());
    const std::vector<TarvikTurn> turns = runtime.run(mission, context, model, std::move(stop));

    const std::string answer = TarvikMissionRunner::spoken(turns);
    // The verifier's own successful calls join the worker's evidence, and the "verifier:" prefix
    // keeps the two apart. Calls that did not end in ok are left out.
    std::vector<TarvikEvidence> all = evidence;
    for (const TarvikTurn& turn : turns)
        for (const auto& [call, result] : TarvikMissionRunner::answeredCalls(turn))
            if (result->status == TarvikToolResult::Status::ok)
                all.emplace_back(tarvik::Uuid::random(), TarvikMissionRunner::evidenceKind(call->tool),
                                 "verifier:" + call->tool, result->output.text, clock.now(), instance, std::nullopt);
    const TarvikDoneCriteria filled = fill(mission.criteria, answer, all);
    const std::string summary = answer.empty() ? "The work was checked." : tarvik::text::prefix(answer, 400);
    const std::vector<TarvikClaim> claims{{tarvik::Uuid::random(), summary, all, instance, clock.now()}};
    // The status is judged from the filled conditions, the claim and the contradiction test, not
    // taken from any overall statement in the answer.
    const TarvikVerificationStatus status = TarvikVerification::judge(filled, claims, disagrees(filled, answer));
    return {tarvik::Uuid::random(),
            mission.id,
            status,
            filled,
            claims,
            instance,
            claimedBy,
            clock.now(),
            status == TarvikVerificationStatus::verified ? std::nullopt : std::optional(shortfall(filled))};
}
