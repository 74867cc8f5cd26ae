/*
 * Turns a team into a JSON object and back, using the same six keys in both directions.
 */
#include "TarvikMacApp/TeamStore/OrbTeam.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikOrbTeam>::encode(const TarvikOrbTeam& team)
{
    return ObjectWriter()
        .set("id", team.id)
        .set("name", team.name)
        .set("members", team.members)
        .set("files", team.files)
        .set("brief", team.brief)
        .set("created", team.created)
        .take();
}

TarvikOrbTeam Coding<TarvikOrbTeam>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // Values are matched to the fields of TarvikOrbTeam by position, so the order must follow the
    // struct: name and brief are both strings and would swap unnoticed.
    return {object.required<Uuid>("id"),
            object.required<std::string>("name"),
            object.required<std::vector<std::string>>("members"),
            object.required<std::vector<std::string>>("files"),
            object.required<std::string>("brief"),
            object.required<Date>("created")};
}

} // namespace tarvik::json
