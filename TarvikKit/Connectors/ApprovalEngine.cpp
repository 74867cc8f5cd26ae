/*
 * Decides whether a step that uses a connector may go ahead or a person has to be asked. The
 * evaluation first looks for a gap in the account or the project link, and only without one weighs
 * the highest risk among the requested scopes against the autonomy policy. Both ways of asking
 * produce a TarvikApprovalRequest, which can also be hashed and stored as JSON.
 */
#include "TarvikKit/Connectors/ApprovalEngine.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"

#include <algorithm>

namespace {

// The manifest's scopes the requirement names, and the others, both in manifest order; ids the
// manifest does not have are ignored.
struct RequestedScopes {
    std::vector<TarvikConnectorScope> scopes;
    std::vector<TarvikConnectorScope> others;
    // The highest risk among the requested scopes, not a sum: one high scope beside three low ones
    // gives high. It stays low when no scope matches.
    TarvikConnectorRisk risk = TarvikConnectorRisk::low;
};

RequestedScopes requestedScopes(const TarvikConnectorRequirement& requirement, const TarvikConnectorManifest& manifest)
{
    RequestedScopes result;
    for (const auto& scope : manifest.scopes) {
        if (requirement.scopeIDs.contains(scope.id)) {
            result.scopes.push_back(scope);
            // Relies on the risk levels being declared in ascending order, as do the comparisons
            // further down.
            result.risk = std::max(result.risk, scope.risk);
        } else {
            result.others.push_back(scope);
        }
    }
    return result;
}

std::vector<std::string> scopeSummaries(const std::vector<TarvikConnectorScope>& scopes)
{
    std::vector<std::string> texts;
    for (const auto& scope : scopes)
        texts.push_back(scope.summary);
    return texts;
}

} // namespace

std::optional<TarvikApprovalRequest> TarvikApprovalRequest::forGap(
    const TarvikConnectorGap& gap, const TarvikConnectorRequirement& requirement,
    const TarvikConnectorManifest& manifest, const std::optional<tarvik::Uuid>& missionID,
    const std::string& missionSummary, const std::optional<std::string>& resourceLabel, const tarvik::Clock& clock)
{
    // The evaluation dereferences the result after testing this same condition, so the two tests
    // have to stay in step.
    if (!gap.needsPerson())
        return std::nullopt;
    const RequestedScopes asked = requestedScopes(requirement, manifest);
    // Scopes that were not requested are listed for the person only from high risk upwards; lesser
    // ones are left out, which keeps the list short.
    std::vector<TarvikConnectorScope> dangerous;
    std::ranges::copy_if(asked.others, std::back_inserter(dangerous),
                         [](const TarvikConnectorScope& scope) { return scope.risk >= TarvikConnectorRisk::high; });
    const std::string ifDeclined = std::holds_alternative<TarvikConnectorGap::ProjectNotLinked>(gap.value)
                                       ? "ViruviRedaro will ask which " + manifest.displayName +
                                             " resource this project means, or stop."
                                       : "This mission cannot continue without " + manifest.displayName + " access.";
    return TarvikApprovalRequest{tarvik::Uuid::random(),
                                 missionID,
                                 clock.now(),
                                 manifest.id,
                                 resourceLabel,
                                 missionSummary,
                                 scopeSummaries(asked.scopes),
                                 scopeSummaries(dangerous),
                                 asked.risk,
                                 ifDeclined};
}

// A risk level with a fixed default keeps it whatever the policy says; autoUpTo counts only for
// levels whose default defers to the policy. The limit is inclusive: a risk equal to autoUpTo is
// automatic, the next one up needs approval.
TarvikAutonomyDisposition TarvikAutonomyPolicy::disposition(TarvikConnectorRisk risk) const
{
    const auto byDefault = tarvik::connectorRisk::defaultDisposition(risk);
    if (byDefault != TarvikAutonomyDisposition::policy)
        return byDefault;
    return risk <= autoUpTo ? TarvikAutonomyDisposition::automatic : TarvikAutonomyDisposition::approval;
}

namespace TarvikApprovalEngine {

// The gap check comes before the policy, so even a policy that would allow the risk automatically
// can't skip a missing account or link.
Verdict evaluate(const TarvikConnectorRequirement& requirement, const std::optional<TarvikConnectorAccount>& account,
                 const std::optional<TarvikConnectorProjectLink>& link, const TarvikConnectorManifest& manifest,
                 const TarvikAutonomyPolicy& policy, const std::optional<tarvik::Uuid>& missionID,
                 const std::string& missionSummary, const tarvik::Clock& clock)
{
    const std::optional<std::string> resourceLabel = link ? link->resourceLabel : std::nullopt;
    // A gap always makes a request, so this one is never empty.
    if (const auto gap = TarvikConnectorGap::assess(requirement, account, link); gap.needsPerson())
        return Ask{*TarvikApprovalRequest::forGap(gap, requirement, manifest, missionID, missionSummary, resourceLabel,
                                                  clock)};
    const RequestedScopes asked = requestedScopes(requirement, manifest);
    // Any other disposition than automatic ends in a question to the person.
    if (policy.disposition(asked.risk) == TarvikAutonomyDisposition::automatic)
        return Proceed{};
    // Unlike a request made for a gap, this one lists nothing under willNotBeAbleTo. Its id and
    // time are new on each call, so evaluating the same step twice gives two unequal requests.
    return Ask{{tarvik::Uuid::random(),
                missionID,
                clock.now(),
                manifest.id,
                resourceLabel,
                missionSummary,
                scopeSummaries(asked.scopes),
                {},
                asked.risk,
                "This step is skipped; the rest of the mission continues where it can."}};
}

} // namespace TarvikApprovalEngine

std::size_t std::hash<TarvikApprovalRequest>::operator()(const TarvikApprovalRequest& request) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(request.id)
        .add(request.missionID)
        .add(request.at)
        .add(request.connectorID)
        .add(request.resourceLabel)
        .add(request.missionSummary);
    for (const auto* list : {&request.willBeAbleTo, &request.willNotBeAbleTo}) {
        // The length goes in before the texts to mark where each list ends. Without it, {"a"} and
        // {"b"} would feed the same sequence as {"a", "b"} and an empty list.
        feed.add(list->size());
        for (const auto& text : *list)
            feed.add(text);
    }
    return feed.add(request.risk).add(request.ifDeclined).value();
}

namespace tarvik::json {

Value Coding<TarvikApprovalRequest>::encode(const TarvikApprovalRequest& request)
{
    return ObjectWriter()
        .set("id", request.id)
        .set("missionID", request.missionID)
        .set("at", request.at)
        .set("connectorID", request.connectorID)
        .set("resourceLabel", request.resourceLabel)
        .set("missionSummary", request.missionSummary)
        .set("willBeAbleTo", request.willBeAbleTo)
        .set("willNotBeAbleTo", request.willNotBeAbleTo)
        .set("risk", request.risk)
        .set("ifDeclined", request.ifDeclined)
        .take();
}

TarvikApprovalRequest Coding<TarvikApprovalRequest>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Filled by position, so the order has to follow the members of the request and not just the
    // keys. Several neighbours share a type, and swapping willBeAbleTo with willNotBeAbleTo would
    // compile and reverse their meaning.
    return {o.required<Uuid>("id"),
            o.optional<Uuid>("missionID"),
            o.required<Date>("at"),
            o.optional<std::string>("connectorID"),
            o.optional<std::string>("resourceLabel"),
            o.required<std::string>("missionSummary"),
            o.required<std::vector<std::string>>("willBeAbleTo"),
            o.required<std::vector<std::string>>("willNotBeAbleTo"),
            o.required<TarvikConnectorRisk>("risk"),
            o.required<std::string>("ifDeclined")};
}

Value Coding<TarvikAutonomyPolicy>::encode(const TarvikAutonomyPolicy& policy)
{
    // Written as an object with one key, not a bare value, which leaves room for further settings.
    return ObjectWriter().set("autoUpTo", policy.autoUpTo).take();
}

TarvikAutonomyPolicy Coding<TarvikAutonomyPolicy>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    return {o.required<TarvikConnectorRisk>("autoUpTo")};
}

} // namespace tarvik::json
