/*
 * Turns a request into work items grouped in waves, and picks the agent to own an item. Planning
 * reads the request first, then compares the areas it names with the capabilities in the registry,
 * and then builds either a graph of items or a single one, depending on the scale. Both routes add
 * items through one Builder, and the ids it returns tie the waves and dependencies to the items.
 * The gaps must be filled in before either route runs, because the explanation written there names
 * them. Choosing an owner is a separate step that works on a finished item and a list of agents.
 */
#include "TarvikKit/Work/Orchestrator.hpp"

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Brain/Words.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"

#include <algorithm>
#include <set>

namespace {

using Condition = TarvikDoneCriteria::Condition;
using tarvik::text::joined;
using tarvik::text::lowercased;

// A new condition starts with no answer and no evidence. The empty optional means "not judged
// yet", which is different from false; TarvikReviewer::apply fills it in later.
Condition condition(std::string id, std::string text)
{
    return {std::move(id), std::move(text), std::nullopt, {}};
}

// Collects the items of one plan. It keeps a view of the request and a reference to the clock, so
// both must outlive it.
class Builder {
public:
    Builder(std::string_view request, const tarvik::Clock& clock) : m_request(request), m_clock(clock) {}

    tarvik::Uuid add(std::string title, std::optional<std::string> domain, std::vector<tarvik::Uuid> dependsOn,
                     TarvikDoneCriteria criteria)
    {
        // Each item carries the whole request as its asked text, however narrow its own title is,
        // so a reviewer of one item still sees what the person wrote.
        nodes.push_back(TarvikWorkItem::fresh({.level = TarvikWorkLevel::task,
                                               .asked = std::string(m_request),
                                               .title = std::move(title),
                                               .domain = std::move(domain),
                                               .dependsOn = std::move(dependsOn),
                                               .criteria = std::move(criteria)},
                                              m_clock.now()));
        // The id is returned by value because the next push_back may move the items, which would
        // leave a reference into the vector dangling.
        return nodes.back().id;
    }

    std::vector<TarvikWorkItem> nodes;

private:
    std::string_view m_request;
    const tarvik::Clock& m_clock;
};

// The title is the first sentence, cut at the first ".", "!", "?" or line break. The surrounding
// whitespace goes first, since a leading line break would otherwise leave nothing before the cut.
std::string title(std::string_view request)
{
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(request);
    const std::string first = tarvik::text::trimmingWhitespace(
        std::string_view(trimmed).substr(0, trimmed.find_first_of(".!?\n")));
    // Length is counted in graphemes, so a cut does not split an accented letter or an emoji. A
    // sentence of 60 stays whole; one of 61 becomes its first 57 plus the ellipsis, 58 in all.
    if (tarvik::text::graphemeCount(first) <= 60)
        return first;
    return tarvik::text::prefix(first, 57) + "…";
}

std::string workTitle(const std::string& area)
{
    static const std::vector<std::pair<std::string_view, std::string_view>> titles{
        {"security", "Make it secure"},
        {"ui", "Build the interface"},
        {"accessibility", "Make it usable for everyone"},
        {"backend", "Build the server side"},
        {"performance", "Make it fast"},
        {"testing", "Test it"},
        {"ios", "Build it for iOS"},
    };
    const auto found = std::ranges::find(titles, area, &std::pair<std::string_view, std::string_view>::first);
    return std::string(found == titles.end() ? "Build it" : found->second);
}

std::string gapSentence(const std::vector<std::string>& gaps)
{
    return "Nobody on the team covers " + joined(gaps, ", ") + " — ViruviRedaro will ask before making anyone.";
}

// Builds the waves in order: optional research, an optional decision for large work, the areas,
// integration and a final check. The variable previous holds the ids of the last wave added, so
// whichever optional steps exist are chained and the areas wait for the latest of them.
void planGraph(TarvikExecutionPlan& plan, Builder& builder)
{
    const TarvikReading& reading = plan.reading;
    std::vector<tarvik::Uuid> previous;
    if (reading.needsResearch) {
        previous = {builder.add("Find out how this is done", std::nullopt, {},
                                {{condition("sources", "Named sources, with dates")}, {}})};
        plan.waves.push_back(previous);
    }
    if (reading.scale == TarvikScale::large) {
        previous = {builder.add("Decide the shape", std::nullopt, previous,
                                {{condition("decision", "The choice is written down with its reason"),
                                  condition("impact", "What it affects is listed")},
                                 {}})};
        plan.waves.push_back(previous);
    }
    const std::vector<std::string> areas = reading.domains.empty() ? std::vector<std::string>{"implementation"}
                                                                   : reading.domains;
    std::vector<tarvik::Uuid> areaWave;
    // Area items share the same prerequisites and do not depend on each other, which is what lets
    // them sit in one wave. Prefixing the condition ids with the area keeps them apart, as in
    // "ui.done" and "backend.done".
    for (const std::string& area : areas)
        areaWave.push_back(builder.add(workTitle(area), area, previous,
                                       {{condition(area + ".done", "The " + area + " part works"),
                                         condition(area + ".checked", "It was run, not just written")},
                                        {}}));
    plan.waves.push_back(areaWave);
    const tarvik::Uuid integration = builder.add(
        "Put it together", std::nullopt, areaWave,
        {{condition("builds", "It builds"), condition("tests", "Tests pass")}, {}});
    plan.waves.push_back({integration});
    // Depending on integration alone is enough, since integration already waits for the areas. The
    // second condition is a must-not, so its text describes the bad outcome itself.
    plan.waves.push_back({builder.add("Check it against what was asked", std::nullopt, {integration},
                                      {{condition("intent", "It does what was actually asked")},
                                       {condition("regression", "Something that worked now does not")}})});

    // For ui and backend at scale involved, without research, the waves hold 2, 1 and 1 items,
    // giving "4 steps, 2 of them at the same time." With a single area, widest stays 1 and the
    // text says "3 steps, one after another."
    std::size_t total = 0;
    std::size_t widest = 1;
    for (const auto& wave : plan.waves) {
        total += wave.size();
        if (wave.size() >= 2)
            widest = std::max(widest, wave.size());
    }
    std::vector<std::string> sentences{widest < 2 ? std::to_string(total) + " steps, one after another."
                                                  : std::to_string(total) + " steps, " + std::to_string(widest) +
                                                        " of them at the same time."};
    if (!plan.gaps.empty())
        sentences.push_back(gapSentence(plan.gaps));
    sentences.emplace_back("A separate pass checks the result against what you asked.");
    plan.explanation = joined(sentences, " ");
}

// Small work becomes one item with no domain, even if the reading names an area, so owner() picks
// its agent by words. The build condition is added only when files are touched.
void planOneNode(TarvikExecutionPlan& plan, Builder& builder, std::string_view request)
{
    const std::string nodeTitle = title(request);
    TarvikDoneCriteria criteria{{condition("asked", "It does what was asked: " + nodeTitle)}, {}};
    if (plan.reading.touchesFiles)
        criteria.must.push_back(condition("builds", "It still builds"));
    plan.waves.push_back({builder.add(nodeTitle, std::nullopt, {}, std::move(criteria))});
    plan.explanation = plan.reading.scale == TarvikScale::single ? "One edit. Doing it directly."
                                                                 : "One job. One agent, start to finish.";
    if (!plan.gaps.empty())
        plan.explanation += " " + gapSentence(plan.gaps);
}

} // namespace

TarvikExecutionPlan TarvikOrchestrator::plan(std::string_view request,
                                             const std::vector<TarvikAgentDefinition>& registry,
                                             const std::vector<TarvikRule>& /*rules*/, const tarvik::Clock& clock)
{
    TarvikExecutionPlan plan{TarvikIntentAnalyser::read(request), {}, {}, {}, {}};
    std::set<std::string> covered;
    for (const TarvikAgentDefinition& agent : registry)
        for (const std::string& capability : agent.capabilities)
            covered.insert(lowercased(capability));
    // Both sides are lowercased for the comparison, but the gap keeps the spelling of the reading
    // because it is shown to the person.
    for (const std::string& area : plan.reading.domains)
        if (!covered.contains(lowercased(area)))
            plan.gaps.push_back(area);
    Builder builder(request, clock);
    if (wantsReview(plan.reading.scale))
        planGraph(plan, builder);
    else
        planOneNode(plan, builder, request);
    // The items can be moved out last because the waves refer to them by id, not by address.
    plan.nodes = std::move(builder.nodes);
    return plan;
}

TarvikExecutionPlan TarvikOrchestrator::plan(std::string_view request,
                                             const std::vector<TarvikAgentDefinition>& registry,
                                             const std::vector<TarvikRule>& rules)
{
    return plan(request, registry, rules, tarvik::SystemClock::shared());
}

// A claim on the item's domain wins outright, and the first claimant in list order is taken. If
// there is no domain or nobody claims it, agents are scored by how many of their capabilities
// appear among the item's words.
std::optional<TarvikAgentDefinition> TarvikOrchestrator::owner(const TarvikWorkItem& item,
                                                               const std::vector<TarvikAgentDefinition>& agents)
{
    if (item.domain) {
        const auto claimant = std::ranges::find_if(
            agents, [&](const TarvikAgentDefinition& a) { return a.claims(*item.domain); });
        if (claimant != agents.end())
            return *claimant;
    }
    // The space keeps the last word of the title from fusing with the first word of the request.
    const std::vector<std::string> runs = tarvik::letterAndDigitRuns(lowercased(item.title + " " + item.asked));
    const std::set<std::string> itemWords(runs.begin(), runs.end());
    const TarvikAgentDefinition* best = nullptr;
    std::size_t bestScore = 0;
    for (const TarvikAgentDefinition& agent : agents) {
        // Using a set makes a capability listed twice, or in two spellings that differ only in
        // case, count once.
        std::set<std::string> capabilities;
        for (const std::string& capability : agent.capabilities)
            capabilities.insert(lowercased(capability));
        const auto score = static_cast<std::size_t>(
            std::ranges::count_if(capabilities, [&](const std::string& c) { return itemWords.contains(c); }));
        // The strict comparison lets the earlier agent keep a tie, and since the best score starts
        // at 0, an agent with no matching word is not chosen. If nobody scores, the result is
        // empty.
        if (score > bestScore) {
            best = &agent;
            bestScore = score;
        }
    }
    return best ? std::optional(*best) : std::nullopt;
}
