/*
 * Describes places of execution and decides whether they can meet a set of needs. A capability
 * counts only if the place is online and lists it as both supported and granted; satisfies()
 * applies that test to each need. The JSON coding stores the two sets as arrays.
 */
#include "TarvikKit/Agent/ExecutionEnvironment.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>

TarvikExecutionEnvironment TarvikExecutionEnvironment::localMac(bool hasProject, bool isRepository)
{
    std::set<TarvikExecutionCapability> capabilities{TarvikExecutionCapability::filesystem,
                                                     TarvikExecutionCapability::terminal};
    if (isRepository)
        capabilities.insert(TarvikExecutionCapability::git);
    // The same set serves as supported and granted, so nothing on this Mac is supported yet
    // withheld. Without a repository both hold just filesystem and terminal.
    return {"local-mac", TarvikExecutionKind::localMac(), true, capabilities, capabilities, hasProject};
}

bool TarvikExecutionEnvironment::allows(TarvikExecutionCapability capability) const
{
    return isOnline && supports.contains(capability) && granted.contains(capability);
}

bool TarvikExecutionEnvironment::satisfies(const std::set<TarvikExecutionCapability>& needs) const
{
    // An empty set of needs is satisfied, since there is nothing to fail.
    return std::ranges::all_of(needs, [&](TarvikExecutionCapability c) { return allows(c); });
}

namespace tarvik::json {

namespace {

std::vector<TarvikExecutionCapability> listed(const std::set<TarvikExecutionCapability>& set)
{
    // A set iterates in enum order, so equal sets give identical arrays.
    return {set.begin(), set.end()};
}

std::set<TarvikExecutionCapability> collected(const std::vector<TarvikExecutionCapability>& list)
{
    // Order and duplicates in the stored array make no difference.
    return {list.begin(), list.end()};
}

} // namespace

Value Coding<TarvikExecutionEnvironment>::encode(const TarvikExecutionEnvironment& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("kind", value.kind)
        .set("isOnline", value.isOnline)
        .set("supports", listed(value.supports))
        .set("granted", listed(value.granted))
        .set("hasProject", value.hasProject)
        .take();
}

TarvikExecutionEnvironment Coding<TarvikExecutionEnvironment>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    using List = std::vector<TarvikExecutionCapability>;
    return {o.required<std::string>("id"),          o.required<TarvikExecutionKind>("kind"),
            o.required<bool>("isOnline"),           collected(o.required<List>("supports")),
            collected(o.required<List>("granted")), o.required<bool>("hasProject")};
}

} // namespace tarvik::json
