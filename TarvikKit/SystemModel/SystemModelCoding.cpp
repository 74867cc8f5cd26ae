/*
 * Writes a watch state as a JSON object and reads it back. The dismissed set travels as a list,
 * and rebuilding the set on reading merges repeated entries; dismissed is required, lastSeen may
 * be absent.
 */
#include "TarvikKit/SystemModel/WatchState.hpp"
#include "TarvikPlatform/Json.hpp"

#include <vector>

namespace tarvik::json {

Value Coding<TarvikWatchState>::encode(const TarvikWatchState& watch)
{
    return ObjectWriter()
        .set("dismissed", std::vector<std::string>(watch.dismissed.begin(), watch.dismissed.end()))
        .set("lastSeen", watch.lastSeen)
        .take();
}

TarvikWatchState Coding<TarvikWatchState>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    const auto dismissed = object.required<std::vector<std::string>>("dismissed");
    return {std::set<std::string>(dismissed.begin(), dismissed.end()), object.optional<Date>("lastSeen")};
}

} // namespace tarvik::json
