/*
 * Hashes project records and turns them into JSON and back. The hash, encode and decode each list
 * the same nine fields by hand, so a field added to the struct has to be added in all three
 * places.
 */
#include "TarvikKit/ProjectRecords/Project.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Url.hpp"

// Equality compares every field, and the hash feeds on the same ones; two records that differ only
// in updatedAt are different keys.
std::size_t std::hash<TarvikProjectRecord>::operator()(const TarvikProjectRecord& project) const noexcept
{
    return tarvik::HashFeed()
        .add(project.id)
        .add(project.ownerID)
        .add(project.name)
        .add(project.kind)
        .add(project.iconSeed)
        .add(project.createdAt)
        .add(project.updatedAt)
        .add(project.gitRemote)
        .add(project.currentVersionID)
        .value();
}

namespace tarvik::json {

// gitRemote is written unchecked, so whoever sets it must give an absolute address, or decode will
// refuse the record.
Value Coding<TarvikProjectRecord>::encode(const TarvikProjectRecord& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("ownerID", value.ownerID)
        .set("name", value.name)
        .set("kind", value.kind)
        .set("iconSeed", value.iconSeed)
        .set("createdAt", value.createdAt)
        .set("updatedAt", value.updatedAt)
        .set("gitRemote", value.gitRemote)
        .set("currentVersionID", value.currentVersionID)
        .take();
}

TarvikProjectRecord Coding<TarvikProjectRecord>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    TarvikProjectRecord project;
    project.id = object.required<Uuid>("id");
    project.ownerID = object.required<Uuid>("ownerID");
    project.name = object.required<std::string>("name");
    project.kind = object.required<TarvikProjectRecordKind>("kind");
    project.iconSeed = object.required<std::int64_t>("iconSeed");
    project.createdAt = object.required<Date>("createdAt");
    project.updatedAt = object.required<Date>("updatedAt");
    project.gitRemote = object.optional<std::string>("gitRemote");
    // Checked only when present, so a project without a remote is accepted. The error carries the
    // path of the key itself, not just of the project.
    if (project.gitRemote && !Url::parse(*project.gitRemote))
        throwCorrupted(path.child("gitRemote"), "URL", "The text is not an absolute web address.");
    project.currentVersionID = object.optional<Uuid>("currentVersionID");
    return project;
}

} // namespace tarvik::json
