/*
 * Turns an artifact link into a JSON object with an edge and a target id, and back, requiring both
 * when reading.
 */
#include "TarvikKit/Agent/ArtifactLink.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikArtifactLink>::encode(const TarvikArtifactLink& value)
{
    return ObjectWriter().set("edge", value.edge).set("to", value.to).take();
}

TarvikArtifactLink Coding<TarvikArtifactLink>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    return {o.required<TarvikArtifactEdge>("edge"), o.required<Uuid>("to")};
}

} // namespace tarvik::json
