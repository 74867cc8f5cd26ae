/*
 * Turns a media artifact into a JSON object and back. Both directions must use the same keys.
 */
#include "TarvikKit/Media/MediaArtifact.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikMediaArtifact>::encode(const TarvikMediaArtifact& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("kind", value.kind)
        .set("url", value.url)
        .set("prompt", value.prompt)
        .set("model", value.model)
        .set("created", value.created)
        .take();
}

TarvikMediaArtifact Coding<TarvikMediaArtifact>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // The values fill the struct by position, so they must follow its field order; swapping the
    // neighbouring prompt and model would still compile.
    return {o.required<Uuid>("id"),           o.required<TarvikMediaKind>("kind"),
            o.required<std::string>("url"),   o.required<std::string>("prompt"),
            o.required<std::string>("model"), o.required<Date>("created")};
}

} // namespace tarvik::json
