#include "TarvikKit/ProjectRecords/Build.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikKit/ProjectRecords/RecordLink.hpp"
#include "TarvikPlatform/Json.hpp"

#include <cmath>

using TarvikKit::Build;
using TarvikKit::BuildState;
using TarvikKit::Diagnostic;

std::size_t std::hash<Diagnostic>::operator()(const Diagnostic& diagnostic) const noexcept
{
    return tarvik::HashFeed()
        .add(diagnostic.severity)
        .add(diagnostic.message)
        .add(diagnostic.file)
        .add(diagnostic.line)
        .value();
}

std::size_t std::hash<BuildState>::operator()(const BuildState& state) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(state.value.index());
    if (const auto* running = state.as<BuildState::Running>())
        // +0.0 and -0.0 compare equal, so they must hash alike.
        feed.add(running->stage).add(running->progress == 0 ? 0.0 : running->progress);
    if (const auto* failed = state.as<BuildState::Failed>())
        for (const Diagnostic& diagnostic : failed->diagnostics)
            feed.add(diagnostic);
    return feed.value();
}

std::size_t std::hash<Build>::operator()(const Build& build) const noexcept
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

Value Coding<Diagnostic>::encode(const Diagnostic& diagnostic)
{
    return ObjectWriter()
        .set("severity", diagnostic.severity)
        .set("message", diagnostic.message)
        .set("file", diagnostic.file)
        .set("line", diagnostic.line)
        .take();
}

Diagnostic Coding<Diagnostic>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    Diagnostic diagnostic;
    diagnostic.severity = object.required<Diagnostic::Severity>("severity");
    diagnostic.message = object.required<std::string>("message");
    diagnostic.file = object.optional<std::string>("file");
    diagnostic.line = object.optional<std::int64_t>("line");
    return diagnostic;
}

Value Coding<BuildState::Running>::encode(const BuildState::Running& running)
{
    if (!std::isfinite(running.progress))
        throw TarvikKit::BuildStateEncodingError();
    return ObjectWriter().set("stage", running.stage).set("progress", running.progress).take();
}

BuildState::Running Coding<BuildState::Running>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::string>("stage"), object.required<double>("progress")};
}

Value Coding<BuildState::Failed>::encode(const BuildState::Failed& failed)
{
    return ObjectWriter().set("diagnostics", failed.diagnostics).take();
}

BuildState::Failed Coding<BuildState::Failed>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<std::vector<Diagnostic>>("diagnostics")};
}

Value Coding<BuildState>::encode(const BuildState& state)
{
    return Coding<BuildState::Case>::encode(state.value);
}

BuildState Coding<BuildState>::decode(const Value& value, const Path& path)
{
    return {Coding<BuildState::Case>::decode(value, path)};
}

Value Coding<Build>::encode(const Build& build)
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

Build Coding<Build>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    Build build;
    build.id = object.required<Uuid>("id");
    build.projectID = object.required<Uuid>("projectID");
    build.versionID = object.required<Uuid>("versionID");
    build.target = object.required<TarvikKit::BuildTarget>("target");
    build.state = object.required<BuildState>("state");
    build.artifactURL = TarvikKit::optionalLink(object, "artifactURL");
    build.logsURL = TarvikKit::optionalLink(object, "logsURL");
    build.durationMS = object.optional<std::int64_t>("durationMS");
    return build;
}

} // namespace tarvik::json
