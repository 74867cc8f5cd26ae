/*
 * Hashes build records and converts them to and from JSON, working from the build down through its
 * state to the diagnostics of a failure. Each hash feeds the fields that equality compares, so
 * equal records hash alike. Encode and decode name their keys separately, so a key changed in one
 * must be changed in the other. Encoding can fail on a running state's progress.
 */
#include "TarvikKit/ProjectRecords/Build.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikKit/ProjectRecords/RecordLink.hpp"
#include "TarvikPlatform/Json.hpp"

#include <cmath>

std::size_t std::hash<TarvikBuildDiagnostic>::operator()(const TarvikBuildDiagnostic& diagnostic) const noexcept
{
    return tarvik::HashFeed()
        .add(diagnostic.severity)
        .add(diagnostic.message)
        .add(diagnostic.file)
        .add(diagnostic.line)
        .value();
}

std::size_t std::hash<TarvikBuildState>::operator()(const TarvikBuildState& state) const noexcept
{
    tarvik::HashFeed feed;
    // The case index goes in first because queued and succeeded carry no payload: only 0 against 2
    // tells them apart.
    feed.add(state.value.index());
    if (const auto* running = state.as<TarvikBuildState::Running>())
        // +0.0 and -0.0 compare equal, so they must hash alike.
        feed.add(running->stage).add(running->progress == 0 ? 0.0 : running->progress);
    if (const auto* failed = state.as<TarvikBuildState::Failed>())
        for (const TarvikBuildDiagnostic& diagnostic : failed->diagnostics)
            feed.add(diagnostic);
    return feed.value();
}

// State and duration are part of the hash, so a build's hash follows its progress. A build used as
// a key in a hashed container must not be changed in place.
std::size_t std::hash<TarvikBuild>::operator()(const TarvikBuild& build) const noexcept
{
    return tarvik::HashFeed()
        .add(build.id)
        .add(build.projectID)
        .add(build.versionID)
        .add(build.target)
        .add(build.state)
        .add(build.artifactURL)
        .add(build.logsURL)
        .add(build.durationMS)
        .value();
}

namespace tarvik::json {

Value Coding<TarvikBuildDiagnostic>::encode(const TarvikBuildDiagnostic& diagnostic)
{
    return ObjectWriter()
        .set("severity", diagnostic.severity)
        .set("message", diagnostic.message)
        .set("file", diagnostic.file)
        .set("line", diagnostic.line)
        .take();
}

TarvikBuildDiagnostic Coding<TarvikBuildDiagnostic>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    TarvikBuildDiagnostic diagnostic;
    diagnostic.severity = object.required<TarvikBuildDiagnostic::Severity>("severity");
    diagnostic.message = object.required<std::string>("message");
    // A diagnostic need not point at a place in the sources: without these keys, file and line
    // stay empty.
    diagnostic.file = object.optional<std::string>("file");
    diagnostic.line = object.optional<std::int64_t>("line");
    return diagnostic;
}

Value Coding<TarvikBuildState::Running>::encode(const TarvikBuildState::Running& running)
{
    // JSON has no notation for NaN or infinity, so the check comes before anything is written. It
    // does not test the range: 1.5 is written as it stands.
    if (!std::isfinite(running.progress))
        throw TarvikBuildStateEncodingError();
    return ObjectWriter().set("stage", running.stage).set("progress", running.progress).take();
}

TarvikBuildState::Running Coding<TarvikBuildState::Running>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // Progress is taken as read, with no clamping to the range 0 to 1.
    return {object.required<std::string>("stage"), object.required<double>("progress")};
}

Value Coding<TarvikBuildState::Failed>::encode(const TarvikBuildState::Failed& failed)
{
    return ObjectWriter().set("diagnostics", failed.diagnostics).take();
}

TarvikBuildState::Failed Coding<TarvikBuildState::Failed>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<std::vector<TarvikBuildDiagnostic>>("diagnostics")};
}

Value Coding<TarvikBuildState>::encode(const TarvikBuildState& state)
{
    // The variant's coding picks the case: running with stage "compile" and progress 0.5 becomes
    // {"running":{"stage":"compile","progress":0.5}}.
    return Coding<TarvikBuildState::Case>::encode(state.value);
}

TarvikBuildState Coding<TarvikBuildState>::decode(const Value& value, const Path& path)
{
    return {Coding<TarvikBuildState::Case>::decode(value, path)};
}

Value Coding<TarvikBuild>::encode(const TarvikBuild& build)
{
    return ObjectWriter()
        .set("id", build.id)
        .set("projectID", build.projectID)
        .set("versionID", build.versionID)
        .set("target", build.target)
        .set("state", build.state)
        .set("artifactURL", build.artifactURL)
        .set("logsURL", build.logsURL)
        .set("durationMS", build.durationMS)
        .take();
}

TarvikBuild Coding<TarvikBuild>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    TarvikBuild build;
    build.id = object.required<Uuid>("id");
    build.projectID = object.required<Uuid>("projectID");
    build.versionID = object.required<Uuid>("versionID");
    build.target = object.required<TarvikBuildTarget>("target");
    build.state = object.required<TarvikBuildState>("state");
    // Both addresses are read through the shared link helper, while encode writes the stored text
    // directly, so whatever that helper checks applies on reading only.
    build.artifactURL = tarvik::optionalLink(object, "artifactURL");
    build.logsURL = tarvik::optionalLink(object, "logsURL");
    build.durationMS = object.optional<std::int64_t>("durationMS");
    return build;
}

} // namespace tarvik::json
