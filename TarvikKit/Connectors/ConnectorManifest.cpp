/*
 * Holds the built-in connector manifests and looks up connectors and scopes by id. Each manifest
 * is built once, on first use, and the full list is then built from copies of them. A scope's risk
 * level is set here in the tables, and a separate mapping turns a level into automatic, policy or
 * approval. The remaining code hashes scopes and manifests and converts them to and from JSON,
 * with the risk written as a number that is checked on reading.
 */
#include "TarvikKit/Connectors/ConnectorManifest.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"

namespace tarvik::connectorRisk {

TarvikAutonomyDisposition defaultDisposition(TarvikConnectorRisk risk)
{
    switch (risk) {
    case TarvikConnectorRisk::low: return TarvikAutonomyDisposition::automatic;
    case TarvikConnectorRisk::medium: return TarvikAutonomyDisposition::policy;
    case TarvikConnectorRisk::high:
    case TarvikConnectorRisk::critical: return TarvikAutonomyDisposition::approval;
    }
    // Reached only by a value that is none of the enumerators, such as one cast from a number; it
    // is then put to a person like the high levels.
    return TarvikAutonomyDisposition::approval;
}

} // namespace tarvik::connectorRisk

// Gives a pointer into this manifest's own vector, or null when no id matches. The pointer lasts
// no longer than the manifest and is invalidated if the vector reallocates.
const TarvikConnectorScope* TarvikConnectorManifest::scope(std::string_view scopeID) const
{
    for (const auto& candidate : scopes)
        if (candidate.id == scopeID)
            return &candidate;
    return nullptr;
}

namespace TarvikConnectorCatalogue {

namespace {

using enum TarvikConnectorRisk;

// Reading is rated low for each connector here, so a read scope takes no risk argument.
TarvikConnectorScope readScope(std::string id, std::string summary)
{
    return {std::move(id), std::move(summary), low, false};
}

// Being a write does not settle the risk, so the caller states it: creating a branch is low, while
// deleting a repository is critical.
TarvikConnectorScope writeScope(std::string id, std::string summary, TarvikConnectorRisk risk)
{
    return {std::move(id), std::move(summary), risk, true};
}

} // namespace

const TarvikConnectorManifest& github()
{
    // A function-local static is built on the first call, safely even when threads race, so the
    // returned reference stays valid while the program runs. The last braces are the bundles,
    // empty for a single product.
    static const TarvikConnectorManifest manifest{
        "github",
        "GitHub",
        {readScope("repositories.read", "See your repositories"), readScope("contents.read", "Read files and history"),
         readScope("issues.read", "Read issues"), readScope("pull_requests.read", "Read pull requests"),
         writeScope("branches.create", "Create a branch", low), writeScope("contents.write", "Change files", medium),
         writeScope("issues.write", "Open or edit issues", medium),
         writeScope("pull_requests.write", "Open or comment on pull requests", medium),
         writeScope("pull_requests.merge", "Merge a pull request", high),
         writeScope("administration", "Change repository settings", critical),
         writeScope("repositories.delete", "Delete a repository", critical)},
        {}};
    return manifest;
}

const TarvikConnectorManifest& vercel()
{
    static const TarvikConnectorManifest manifest{
        "vercel",
        "Vercel",
        {readScope("projects.read", "View projects"), readScope("deployments.read", "Read deployment logs"),
         writeScope("deployments.create", "Create a deployment", medium),
         writeScope("deployments.promote", "Promote a deployment to production", high),
         writeScope("domains.write", "Change domains", high),
         writeScope("projects.delete", "Delete a project", critical),
         writeScope("billing.write", "Change billing", critical)},
        {}};
    return manifest;
}

const TarvikConnectorManifest& slack()
{
    static const TarvikConnectorManifest manifest{
        "slack",
        "Slack",
        {readScope("channels.read", "See channels"), readScope("messages.read", "Read messages"),
         writeScope("messages.write", "Post a message", medium),
         writeScope("messages.write.important", "Post to a broadcast or all-hands channel", high)},
        {}};
    return manifest;
}

const TarvikConnectorManifest& googleWorkspace()
{
    static const TarvikConnectorManifest manifest{
        "google-workspace",
        "Google Workspace",
        {readScope("gmail.read", "Read email"), writeScope("gmail.send", "Send email", high),
         readScope("calendar.read", "Read your calendar"),
         writeScope("calendar.write", "Create or change events", medium),
         readScope("drive.read", "Read files in Drive"),
         writeScope("drive.write", "Create or change files in Drive", medium)},
        {"Gmail", "Calendar", "Drive", "Docs", "Sheets", "Meet"}};
    return manifest;
}

const std::vector<TarvikConnectorManifest>& all()
{
    // The list holds copies, so an entry equals the manifest from github() but has another
    // address; compare by value or id, not by pointer. A new connector has to be added here for
    // lookup by id to find it.
    static const std::vector<TarvikConnectorManifest> manifests{github(), vercel(), slack(), googleWorkspace()};
    return manifests;
}

// The pointer leads into the static list and so outlives the call; an unknown id gives null, which
// the caller must check.
const TarvikConnectorManifest* manifest(std::string_view id)
{
    for (const auto& candidate : all())
        if (candidate.id == id)
            return &candidate;
    return nullptr;
}

} // namespace TarvikConnectorCatalogue

std::size_t std::hash<TarvikConnectorScope>::operator()(const TarvikConnectorScope& scope) const noexcept
{
    return tarvik::HashFeed().add(scope.id).add(scope.summary).add(scope.risk).add(scope.isWrite).value();
}

std::size_t std::hash<TarvikConnectorManifest>::operator()(const TarvikConnectorManifest& manifest) const noexcept
{
    tarvik::HashFeed feed;
    // Each list is preceded by its length, so the hash input shows where the scopes stop and the
    // bundles begin. Both are fed in order, matching equality, which also depends on order.
    feed.add(manifest.id).add(manifest.displayName).add(manifest.scopes.size());
    for (const auto& scope : manifest.scopes)
        feed.add(scope);
    feed.add(manifest.bundles.size());
    for (const auto& bundle : manifest.bundles)
        feed.add(bundle);
    return feed.value();
}

namespace tarvik::json {

Value Coding<TarvikConnectorRisk>::encode(TarvikConnectorRisk risk)
{
    return static_cast<int>(risk);
}

TarvikConnectorRisk Coding<TarvikConnectorRisk>::decode(const Value& value, const Path& path)
{
    // A value that is not an integer is a type mismatch, so a string "2" or a fraction is refused
    // before the range is looked at.
    if (!value.is_number_integer())
        throwMismatch(value, path, expected);
    // Read at 64 bits so that the range check sees the whole number: 4294967298 is refused, where
    // cutting it to 32 bits first would give 2 and pass as high.
    const auto level = value.get<std::int64_t>();
    if (level < 0 || level > 3)
        throwCorrupted(path, expected, "Cannot read a risk level from " + std::to_string(level) + ".");
    // The cast relies on the enumerators being numbered 0 to 3 without a break; a new level needs
    // the range check above widened with it.
    return static_cast<TarvikConnectorRisk>(level);
}

Value Coding<TarvikConnectorScope>::encode(const TarvikConnectorScope& scope)
{
    return ObjectWriter()
        .set("id", scope.id)
        .set("summary", scope.summary)
        .set("risk", scope.risk)
        .set("isWrite", scope.isWrite)
        .take();
}

TarvikConnectorScope Coding<TarvikConnectorScope>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    return {o.required<std::string>("id"), o.required<std::string>("summary"), o.required<TarvikConnectorRisk>("risk"),
            o.required<bool>("isWrite")};
}

Value Coding<TarvikConnectorManifest>::encode(const TarvikConnectorManifest& manifest)
{
    return ObjectWriter()
        .set("id", manifest.id)
        .set("displayName", manifest.displayName)
        .set("scopes", manifest.scopes)
        .set("bundles", manifest.bundles)
        .take();
}

TarvikConnectorManifest Coding<TarvikConnectorManifest>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Filled by position: id and displayName are both strings, so swapping them would still
    // compile.
    return {o.required<std::string>("id"), o.required<std::string>("displayName"),
            o.required<std::vector<TarvikConnectorScope>>("scopes"), o.required<std::vector<std::string>>("bundles")};
}

} // namespace tarvik::json
