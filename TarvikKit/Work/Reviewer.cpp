/*
 * Runs the review of finished work from prompt to recorded result. It supplies the reviewing
 * agent, picks a model that differs from the worker's, and writes the brief that lists the
 * conditions by id. The model's free-text reply is then turned into one finding per condition, and
 * applying the review writes those verdicts back into the work item and asks for its next state.
 * The condition ids hold this together: they go out in the brief, are searched for in the reply,
 * and locate the conditions again at the end.
 */
#include "TarvikKit/Work/Reviewer.hpp"

#include "TarvikKit/Agent/AgentResult.hpp"
#include "TarvikKit/Agent/ModelChoice.hpp"
#include "TarvikKit/Work/AgentText.hpp"
#include "TarvikKit/Work/WorkItem.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

const TarvikAgentDefinition& TarvikReviewer::definition()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const TarvikAgentDefinition reviewer{
        .id = "reviewer",
        .version = 1,
        .origin = TarvikAgentOrigin::builtIn,
        .domain = TarvikDomain::development,
        .name = "Reviewer",
        .role = "reviewer",
        .summary = "Checks the work against what was asked, and against the evidence.",
        .mission = "Decide whether each condition of done is actually met, and say what proves it.",
        .capabilities = {"review", "verification"},
        .skills = {"requirement checking", "evidence assessment"},
        .skillNotes = {},
        .ruleIDs = {},
        .grant = TarvikCapabilityGrant::readOnly(),
        .autonomy = TarvikAutonomy::observe,
        .model = std::nullopt,
        .maySpawn = 0,
        .maxDepth = 2,
    };
    return reviewer;
}

std::optional<TarvikModelChoice> TarvikReviewer::independentOf(const TarvikModelChoice& worker,
                                                               const std::vector<TarvikModelChoice>& available)
{
    // A locked choice gets no alternative at all, even when other models are available.
    if (worker.locked)
        return std::nullopt;
    // The first pass looks for another provider and the second for another model, so a different
    // provider wins even if it comes later in the list. With a worker on provider A, model x, and
    // A/y then B/x available, the result is B/x; with A/y alone it is A/y. If nothing differs, the
    // result is empty.
    for (const auto differs : {&TarvikModelChoice::provider, &TarvikModelChoice::model}) {
        const auto found = std::ranges::find_if(
            available, [&](const TarvikModelChoice& choice) { return choice.*differs != worker.*differs; });
        if (found != available.end())
            return *found;
    }
    return std::nullopt;
}

std::string TarvikReviewer::brief(const TarvikWorkItem& work, const std::vector<TarvikReviewKind>& kinds,
                                  const TarvikAgentResult& result)
{
    using tarvik::agentText::items;
    std::vector<std::string> conditions;
    // The id goes in brackets before the text so that the reply can repeat it; read() finds the
    // line for a condition by that id.
    for (const auto& c : work.criteria.must)
        conditions.push_back("[" + c.id + "] " + c.text);
    for (const auto& c : work.criteria.mustNot)
        conditions.push_back("[" + c.id + "] must NOT: " + c.text);
    std::vector<std::string> questions;
    for (const TarvikReviewKind kind : kinds)
        questions.emplace_back(question(kind));

    std::vector<std::string> sections{
        "You are checking somebody else's work. Most work you see will be fine; say so when it is. Your job is not "
        "to find fault, it is to establish whether each condition below is actually met.",
        "What was asked:\n" + work.asked,
        "The conditions:\n" + items(conditions),
        "What was checked, per condition:" + (questions.empty() ? std::string() : "\n" + items(questions)),
        "What the worker says it did:\n" + result.summary,
    };
    if (!result.filesChanged.empty())
        sections.push_back("Files changed:\n" + items(result.filesChanged));
    // Missing evidence is stated outright, while an empty list of files is simply left out. The
    // reviewer thus sees that none was offered.
    sections.push_back(result.evidence.empty() ? "Evidence offered: none."
                                               : "Evidence offered:\n" + items(result.evidence));
    // The three answers requested here are the words verdictFor searches for, so a change to the
    // wording has to be made in both places.
    sections.emplace_back("For each condition answer met, not met, or unchecked. \"Unchecked\" means nothing in the "
                          "evidence speaks to it — that is a different answer from \"not met\", and the honest one "
                          "when you cannot tell. Say what makes you think so, and name the evidence you relied on. "
                          "Do not accept the worker's word that something passed as evidence that it did.");
    return tarvik::agentText::blocks(sections);
}

namespace {

using Verdict = TarvikReviewFinding::Verdict;

bool holdsAny(std::string_view line, std::initializer_list<std::string_view> words)
{
    return std::ranges::any_of(words, [&](std::string_view w) { return line.find(w) != std::string_view::npos; });
}

// Judges a condition by the line where its id first appears. Both arguments must already be
// lowercased, since the search is exact. An id that is absent, or a line with none of the known
// words, yields unchecked and not a failure.
Verdict verdictFor(const std::string& reply, const std::string& id)
{
    const std::size_t at = reply.find(id);
    if (at == std::string::npos)
        return Verdict::unchecked;
    // Finds the line around the id. In "ok\n[builds] met\n" the id is at 4 and the break before it
    // at 2, so the line starts at 3 and is 12 characters long. On a last line without a break,
    // find returns npos and substr stops at the end of the text.
    const std::size_t lineStart = reply.rfind('\n', at) == std::string::npos ? 0 : reply.rfind('\n', at) + 1;
    const std::string_view line = std::string_view(reply).substr(lineStart, reply.find('\n', at) - lineStart);
    // Negative answers are tested first because "not met" contains "met". Likewise, "no evidence
    // that it was met" must be caught as unchecked before the last test sees "met".
    if (holdsAny(line, {"not met", "fail"}))
        return Verdict::notMet;
    if (holdsAny(line, {"unchecked", "cannot tell", "no evidence"}))
        return Verdict::unchecked;
    if (holdsAny(line, {"met", "pass"}))
        return Verdict::met;
    return Verdict::unchecked;
}

// Expects a lowercased id but takes the reply as written: each line is lowercased only for the
// comparison, so the quoted reason keeps its capitals.
std::string because(std::string_view reply, const std::string& id)
{
    // Any kind of line break a model may write ends a line.
    for (const std::string_view line : tarvik::text::lines(reply))
        if (tarvik::text::lowercased(line).find(id) != std::string::npos)
            return tarvik::text::trimmingWhitespace(line);
    return "the review did not say";
}

} // namespace

TarvikReview TarvikReviewer::read(std::string_view reply, const TarvikWorkItem& work, const std::string& reviewer,
                                  const std::string& model, bool independent,
                                  const std::vector<TarvikReviewKind>& kinds)
{
    const std::string lowered = tarvik::text::lowercased(reply);
    TarvikReview review{work.id, reviewer, model, independent, kinds, {}, {}};
    // The search uses a lowercased id, but the finding stores the original one, because apply()
    // compares ids exactly.
    for (const auto& condition : work.criteria.all()) {
        const std::string id = tarvik::text::lowercased(condition.id);
        review.findings.push_back({condition.id, condition.text, verdictFor(lowered, id), because(reply, id), {}});
    }
    if (!independent)
        review.notes.emplace_back("Reviewed by the same model that did the work — it shares its blind spots.");
    return review;
}

// Conditions without a finding keep their earlier state, and a finding whose id is in neither list
// changes nothing.
bool TarvikReviewer::apply(const TarvikReview& review, TarvikWorkItem& work)
{
    const auto mark = [](std::vector<TarvikDoneCriteria::Condition>& list, const TarvikReviewFinding& finding,
                         bool metMeans) {
        const auto found = std::ranges::find(list, finding.id, &TarvikDoneCriteria::Condition::id);
        if (found == list.end())
            return;
        // In a finding, met means the requirement holds; in a must-not condition, met says whether
        // the forbidden thing happened. So for the must-not list a met verdict is stored as false
        // and a notMet verdict as true. Unchecked clears an earlier answer.
        found->met = finding.verdict == Verdict::unchecked
                         ? std::nullopt
                         : std::optional<bool>((finding.verdict == Verdict::met) == metMeans);
        found->evidence = finding.evidence;
    };
    for (const TarvikReviewFinding& finding : review.findings) {
        mark(work.criteria.must, finding, true);
        mark(work.criteria.mustNot, finding, false);
    }
    // The state is requested last, from the review as a whole. By then the marks are written,
    // whatever the transition returns.
    return work.transition(review.verdict());
}
