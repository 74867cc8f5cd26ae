/*
 * Finds what stands between a step and its use of a connector, by comparing the step's requirement
 * with the person's account and the project's link. The answer is a gap holding one obstacle at a
 * time, so a caller has to assess again once that one is cleared. The rest hashes these value
 * types and converts the account, link and requirement to and from JSON, with scope sets going
 * through shared helpers in both.
 */
#include "TarvikKit/Connectors/ConnectorAccess.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"

#include <algorithm>
#include <iterator>

namespace {

tarvik::HashFeed& addSet(tarvik::HashFeed& feed, const std::set<std::string>& values)
{
    // The count goes in first to mark where the set ends, so its last scope id cannot be taken for
    // the field that follows. The set's sorted order makes equal sets feed equal sequences.
    feed.add(values.size());
    for (const auto& value : values)
        feed.add(value);
    return feed;
}

} // namespace

namespace tarvik::json {
namespace {

// Scope ids are written as an array in no particular order.
Value encodeSet(const std::set<std::string>& values)
{
    // A set iterates in ascending order, so equal sets give equal arrays.
    return encode(std::vector<std::string>(values.begin(), values.end()));
}

std::set<std::string> requiredSet(const ObjectReader& object, std::string_view key)
{
    // Read as a list and then gathered into a set: ["b", "a", "b"] becomes {a, b}, with repeats
    // dropped without an error.
    auto values = object.required<std::vector<std::string>>(key);
    return {std::make_move_iterator(values.begin()), std::make_move_iterator(values.end())};
}

} // namespace
} // namespace tarvik::json

TarvikConnectorGap TarvikConnectorGap::assess(const TarvikConnectorRequirement& requirement,
                                              const std::optional<TarvikConnectorAccount>& account,
                                              const std::optional<TarvikConnectorProjectLink>& link)
{
    // A missing account and a revoked one give the same gap, whatever scopes were granted.
    // Returning here also makes it safe to dereference the account below.
    if (!account || !account->isUsable())
        return {NotConnected{requirement.connectorID}};
    std::set<std::string> missing;
    // set_difference needs both ranges sorted the same way, which std::set guarantees. Needing {a,
    // b} with {b, c} granted leaves {a}; extra grants are ignored, and a requirement without
    // scopes misses nothing.
    std::ranges::set_difference(requirement.scopeIDs, account->grantedScopeIDs, std::inserter(missing, missing.end()));
    if (!missing.empty())
        return {MissingScopes{requirement.connectorID, std::move(missing)}};
    // The link counts only when the requirement asks for one; otherwise its absence is no gap.
    if (requirement.needsProjectLink && (!link || !link->isLinked()))
        return {ProjectNotLinked{requirement.connectorID}};
    return {None{}};
}

std::size_t std::hash<TarvikConnectorAccount>::operator()(const TarvikConnectorAccount& account) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(account.connectorID).add(account.status);
    return addSet(feed, account.grantedScopeIDs).add(account.connectedAt).add(account.connectedBy).value();
}

std::size_t std::hash<TarvikConnectorProjectLink>::operator()(const TarvikConnectorProjectLink& link) const noexcept
{
    return tarvik::HashFeed().add(link.connectorID).add(link.resourceID).add(link.resourceLabel).value();
}

std::size_t std::hash<TarvikConnectorRequirement>::operator()(
    const TarvikConnectorRequirement& requirement) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(requirement.connectorID);
    return addSet(feed, requirement.scopeIDs).add(requirement.needsProjectLink).value();
}

std::size_t std::hash<TarvikConnectorGap>::operator()(const TarvikConnectorGap& gap) const noexcept
{
    tarvik::HashFeed feed;
    // NotConnected and ProjectNotLinked both feed just a connector id, so the alternative's index
    // is what tells them apart for the same connector.
    feed.add(gap.value.index());
    // The generic lambda takes the alternatives without a handler of their own. A new alternative
    // that has a connectorID would land there too, leaving its other fields out of the hash.
    std::visit(tarvik::Overloaded{[](const TarvikConnectorGap::None&) {},
                                  [&](const TarvikConnectorGap::MissingScopes& missing) {
                                      feed.add(missing.connectorID);
                                      addSet(feed, missing.scopeIDs);
                                  },
                                  [&](const auto& named) { feed.add(named.connectorID); }},
               gap.value);
    return feed.value();
}

namespace tarvik::json {

Value Coding<TarvikConnectorAccount>::encode(const TarvikConnectorAccount& account)
{
    return ObjectWriter()
        .set("connectorID", account.connectorID)
        .set("status", account.status)
        .set("grantedScopeIDs", encodeSet(account.grantedScopeIDs))
        .set("connectedAt", account.connectedAt)
        .set("connectedBy", account.connectedBy)
        .take();
}

TarvikConnectorAccount Coding<TarvikConnectorAccount>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // The values fill the struct by position, so they must follow the order in which its fields
    // are declared.
    return {o.required<std::string>("connectorID"), o.required<TarvikConnectorAccount::Status>("status"),
            requiredSet(o, "grantedScopeIDs"), o.optional<Date>("connectedAt"), o.optional<std::string>("connectedBy")};
}

Value Coding<TarvikConnectorProjectLink>::encode(const TarvikConnectorProjectLink& link)
{
    return ObjectWriter()
        .set("connectorID", link.connectorID)
        .set("resourceID", link.resourceID)
        .set("resourceLabel", link.resourceLabel)
        .take();
}

TarvikConnectorProjectLink Coding<TarvikConnectorProjectLink>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    return {o.required<std::string>("connectorID"), o.optional<std::string>("resourceID"),
            o.optional<std::string>("resourceLabel")};
}

Value Coding<TarvikConnectorRequirement>::encode(const TarvikConnectorRequirement& requirement)
{
    return ObjectWriter()
        .set("connectorID", requirement.connectorID)
        .set("scopeIDs", encodeSet(requirement.scopeIDs))
        .set("needsProjectLink", requirement.needsProjectLink)
        .take();
}

TarvikConnectorRequirement Coding<TarvikConnectorRequirement>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    return {o.required<std::string>("connectorID"), requiredSet(o, "scopeIDs"), o.required<bool>("needsProjectLink")};
}

} // namespace tarvik::json
