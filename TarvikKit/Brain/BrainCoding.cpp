#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Brain/Universe.hpp"
#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikBrain>::encode(const TarvikBrain& brain)
{
    return ObjectWriter().set("name", brain.name).take();
}

TarvikBrain Coding<TarvikBrain>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<std::string>("name")};
}

Value Coding<TarvikUniverse>::encode(const TarvikUniverse& universe)
{
    return ObjectWriter()
        .set("id", universe.id)
        .set("name", universe.name)
        .set("hypothesis", universe.hypothesis)
        .set("brain", universe.brain)
        .set("agents", universe.agents)
        .take();
}

TarvikUniverse Coding<TarvikUniverse>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<Uuid>("id"), object.required<std::string>("name"),
            object.required<std::string>("hypothesis"), object.required<TarvikBrain>("brain"),
            object.required<std::vector<std::string>>("agents")};
}

} // namespace tarvik::json
