#include "TarvikKit/SystemModel/Snapshot.hpp"
#include "TarvikKit/SystemModel/WatchState.hpp"
#include "TarvikPlatform/Json.hpp"

#include <vector>

namespace tarvik::json {

Value Coding<TarvikSnapshot>::encode(const TarvikSnapshot& snapshot)
{
    return ObjectWriter()
        .set("id", snapshot.id)
        .set("takenAt", snapshot.takenAt)
        .set("label", snapshot.label)
        .set("brain", snapshot.brain)
        .set("agents", snapshot.agents)
        .set("document", snapshot.document)
        .take();
}

TarvikSnapshot Coding<TarvikSnapshot>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<Uuid>("id"),
            object.required<Date>("takenAt"),
            object.required<std::string>("label"),
            object.required<TarvikBrain>("brain"),
            object.required<std::vector<std::string>>("agents"),
            object.optional<Bytes>("document")};
}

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
