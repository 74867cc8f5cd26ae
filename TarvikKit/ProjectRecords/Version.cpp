/*
 * Hashes a project version and converts it to and from JSON, using one set of keys in both
 * directions.
 */
#include "TarvikKit/ProjectRecords/Version.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"

// Every compared field is fed in, so versions that differ just in message are separate keys.
std::size_t std::hash<TarvikProjectVersion>::operator()(const TarvikProjectVersion& version) const noexcept
{
    return tarvik::HashFeed()
        .add(version.id)
        .add(version.projectID)
        .add(version.parentID)
        .add(version.index)
        .add(version.message)
        .add(version.diffSummary)
        .add(version.createdAt)
        .value();
}

namespace tarvik::json {

Value Coding<TarvikProjectVersion>::encode(const TarvikProjectVersion& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("projectID", value.projectID)
        .set("parentID", value.parentID)
        .set("index", value.index)
        .set("message", value.message)
        .set("diffSummary", value.diffSummary)
        .set("createdAt", value.createdAt)
        .take();
}

TarvikProjectVersion Coding<TarvikProjectVersion>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // The order must follow the struct's members: id and projectID share a type, as do message and
    // diffSummary, so a swap would compile and mix them up. Without a parentID the version has no
    // parent, and isChild is false for it whatever it is compared with.
    return {object.required<Uuid>("id"),
            object.required<Uuid>("projectID"),
            object.optional<Uuid>("parentID"),
            object.required<std::int64_t>("index"),
            object.required<std::string>("message"),
            object.required<std::string>("diffSummary"),
            object.required<Date>("createdAt")};
}

} // namespace tarvik::json
