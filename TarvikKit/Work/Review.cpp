/*
 * Derives the outcome of a review from its findings and converts reviews to and from JSON. The
 * outcome is not stored: each call works it out again from the verdicts, so it follows any change
 * to the findings. The JSON functions for a review rely on those for a single finding, and the key
 * names must agree between encode and decode.
 */
#include "TarvikKit/Work/Review.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>

namespace {

using Verdict = TarvikReviewFinding::Verdict;

std::vector<TarvikReviewFinding> withVerdict(const std::vector<TarvikReviewFinding>& findings, Verdict verdict)
{
    std::vector<TarvikReviewFinding> result;
    std::ranges::copy_if(findings, std::back_inserter(result),
                         [verdict](const TarvikReviewFinding& f) { return f.verdict == verdict; });
    return result;
}

} // namespace

// A review without findings has not passed. The explicit check is needed because all_of is true
// for an empty range.
bool TarvikReview::passed() const
{
    return !findings.empty() && std::ranges::all_of(findings, [](const auto& f) { return f.verdict == Verdict::met; });
}

std::vector<TarvikReviewFinding> TarvikReview::failing() const
{
    return withVerdict(findings, Verdict::notMet);
}

std::vector<TarvikReviewFinding> TarvikReview::unchecked() const
{
    return withVerdict(findings, Verdict::unchecked);
}

// The order decides mixed cases. Met, not met and unchecked together give partial, while met and
// unchecked give verifying. An empty review also ends at verifying, as nothing passed and nothing
// failed.
TarvikWorkState TarvikReview::verdict() const
{
    if (passed())
        return TarvikWorkState::completed();
    if (!failing().empty())
        return TarvikWorkState::partial();
    return TarvikWorkState::verifying();
}

namespace tarvik::json {

Value Coding<TarvikReviewFinding>::encode(const TarvikReviewFinding& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("condition", value.condition)
        .set("verdict", value.verdict)
        .set("because", value.because)
        .set("evidence", value.evidence)
        .take();
}

TarvikReviewFinding Coding<TarvikReviewFinding>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Values are matched to members by position. Several neighbours are plain strings, so a
    // swapped pair would still compile and silently exchange their contents.
    return {o.required<std::string>("id"), o.required<std::string>("condition"), o.required<Verdict>("verdict"),
            o.required<std::string>("because"), o.required<std::vector<std::string>>("evidence")};
}

Value Coding<TarvikReview>::encode(const TarvikReview& value)
{
    return ObjectWriter()
        .set("workID", value.workID)
        .set("reviewer", value.reviewer)
        .set("model", value.model)
        .set("wasIndependent", value.wasIndependent)
        .set("kinds", value.kinds)
        .set("findings", value.findings)
        .set("notes", value.notes)
        .take();
}

TarvikReview Coding<TarvikReview>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // This list must follow the member order of TarvikReview too; reviewer and model are both
    // strings and easy to exchange unnoticed.
    return {o.required<Uuid>("workID"),
            o.required<std::string>("reviewer"),
            o.required<std::string>("model"),
            o.required<bool>("wasIndependent"),
            o.required<std::vector<TarvikReviewKind>>("kinds"),
            o.required<std::vector<TarvikReviewFinding>>("findings"),
            o.required<std::vector<std::string>>("notes")};
}

} // namespace tarvik::json
