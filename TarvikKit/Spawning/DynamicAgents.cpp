/*
 * Answers a request for a missing specialist with a single decision, trying the cheaper answers
 * first: an existing definition, doing without, a question back to the person, and only then a new
 * agent. decide holds that order and asks budgetRefusal just before creating, so a limit is
 * reported only when an agent would otherwise have been made. The new definition takes its display
 * name from name and its rights from grant, cut down by the parent's. No state is kept; the counts
 * and the registry come from the context, which is not changed.
 */
#include "TarvikKit/Spawning/DynamicAgents.hpp"

#include "TarvikKit/Spawning/SpawnContext.hpp"
#include "TarvikKit/Team/AgentRoleReader.hpp"
#include "TarvikKit/Work/Phrasebook.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace {

bool containsAny(std::string_view text, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(),
                       [text](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

bool isPhrasebookDomain(std::string_view word)
{
    const auto& domains = TarvikPhrasebook::domainWords;
    return std::any_of(domains.begin(), domains.end(), [word](const auto& entry) { return entry.domain == word; });
}

TarvikAgentDefinition createdDefinition(const std::string& wanted, const std::string& roleWord,
                                        const TarvikSpawnContext& context)
{
    TarvikAgentDefinition definition;
    // Eight characters of a random UUID keep two specialists with the same role apart, as the id
    // is also the key of the registry.
    definition.id = "dynamic." + roleWord + "." + tarvik::Uuid::random().string().substr(0, 8);
    definition.version = 1;
    definition.origin = TarvikAgentOrigin::dynamic;
    definition.domain = TarvikDomain::development;
    definition.name = TarvikDynamicAgents::name(wanted);
    definition.role = roleWord;
    definition.summary = "Created for this task: " + wanted + ".";
    definition.mission = "Handle the " + wanted +
                         " part of this work, and hand back what you found with the evidence for it.";
    definition.capabilities = {tarvik::text::lowercased(wanted)};
    // What the specialism asks for is only a request. It is narrowed against the parent's grant,
    // so that creating a helper is no way to gain rights.
    definition.grant = context.parentGrant.narrowed(TarvikDynamicAgents::grant(wanted));
    definition.autonomy = TarvikAutonomy::suggest;
    definition.model = context.model;
    // Zero for both limits: the definition of a created agent leaves it no room to spawn further
    // agents.
    definition.maySpawn = 0;
    definition.maxDepth = 0;
    return definition;
}

} // namespace

namespace TarvikDynamicAgents {

TarvikSpawnDecision decide(std::string_view request, std::string_view needed, bool canFinishWithout,
                           const TarvikSpawnContext& in)
{
    const auto wanted = tarvik::text::trimmingWhitespaceAndNewlines(needed);
    if (wanted.empty())
        return TarvikSpawnDecision::notNeeded("nothing was named as missing");

    // Runs before canFinishWithout is looked at, so a definition that covers the need is named
    // even when the work could go on without it. The registry is ordered by id, so the lowest id
    // wins when several claim the need.
    for (const auto& [id, definition] : in.registry)
        if (definition.claims(wanted))
            return TarvikSpawnDecision::delegate(id, definition.name + " already covers " + wanted);

    if (canFinishWithout)
        return TarvikSpawnDecision::notNeeded("the agents already working can finish this without a " + wanted +
                                              " specialist");

    // With no request text, the need itself is read for a role.
    const auto reading = TarvikAgentRoleReader::read(request.empty() ? std::string_view(wanted) : request);
    const auto lowerWanted = tarvik::text::lowercased(wanted);
    const bool confident = reading.confidence >= 0.5;
    // A weak reading is still enough when the need is, as a whole and in lower case, a domain word
    // of the phrasebook; that word then becomes the role below. A confidence of exactly 0.5 counts
    // as confident.
    if (!confident && !isPhrasebookDomain(lowerWanted))
        return TarvikSpawnDecision::unclear(
            "the request does not say clearly enough what kind of specialist this needs");

    if (auto refusal = budgetRefusal(in))
        return TarvikSpawnDecision::refused(std::move(*refusal));

    return TarvikSpawnDecision::create(createdDefinition(wanted, confident ? reading.role : lowerWanted, in),
                                       "this task needs " + wanted + ", and nobody on the team covers it");
}

// The counts describe the state before the new agent, so reaching a limit already refuses: with
// maxAgents 8, seven live agents allow an eighth and eight allow no more. Without a parent the
// depth limit does not apply. The order of the tests decides which reason the person reads when
// several limits are reached.
std::optional<std::string> budgetRefusal(const TarvikSpawnContext& context)
{
    const auto& budget = context.budget;
    // depth + 1 > maxDepth, written so that no depth can overflow.
    if (context.parent && context.parent->depth >= budget.maxDepth)
        return "agents are already " + std::to_string(budget.maxDepth) +
               " deep; going further would make this impossible to follow";
    if (context.liveAgents >= budget.maxAgents)
        return std::to_string(budget.maxAgents) + " agents are already working on this";
    if (context.parentChildren >= budget.maxChildren)
        return "this agent has already created " + std::to_string(budget.maxChildren) + " helpers";
    if (context.newDefinitions >= budget.maxNewDefinitions)
        return "ViruviRedaro has already invented " + std::to_string(budget.maxNewDefinitions) +
               " new specialists for this piece of work";
    return std::nullopt;
}

TarvikCapabilityGrant grant(std::string_view forSpecialism)
{
    const auto text = tarvik::text::lowercased(forSpecialism);
    // The order matters when words of both groups occur: "security research" is a researcher,
    // because this test comes first. "investigat" is a stem that covers "investigate" and
    // "investigation".
    if (containsAny(text, {"research", "docs", "investigat"}))
        return TarvikCapabilityGrant::researcher();
    if (containsAny(text, {"review", "audit", "security"}))
        return TarvikCapabilityGrant::readOnly();
    return {.readFiles = true, .writeFiles = true, .runCommands = true};
}

std::string name(std::string_view forSpecialism)
{
    std::string result;
    std::size_t start = 0;
    // For "data migration", 14 bytes long, the pieces are 0 to 4 and 5 to 14; start then becomes
    // 15 and the loop ends. Repeated spaces give empty pieces, which are skipped, and empty text
    // gives just "Specialist".
    while (start <= forSpecialism.size()) {
        auto end = forSpecialism.find(' ', start);
        if (end == std::string_view::npos)
            end = forSpecialism.size();
        const auto piece = forSpecialism.substr(start, end - start);
        if (!piece.empty()) {
            const auto first = tarvik::text::prefix(piece, 1);
            result += tarvik::text::uppercased(first);
            // Cut by the size of the original first character, since its upper-case form may take
            // a different number of bytes.
            result += piece.substr(first.size());
            result += ' ';
        }
        start = end + 1;
    }
    return result + "Specialist";
}

} // namespace TarvikDynamicAgents
