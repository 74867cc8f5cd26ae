/*
 * Compares what a model can do with what a piece of work needs, and holds the JSON coding for both
 * sides. An empty list of shortfalls means the model meets every need checked here.
 */
#include "TarvikKit/Agent/ModelAbilities.hpp"

#include "TarvikKit/Agent/ModelNeeds.hpp"
#include "TarvikPlatform/Json.hpp"

std::vector<std::string> TarvikModelAbilities::shortfalls(const TarvikModelNeeds& needs) const
{
    std::vector<std::string> missing;
    // A need that is not set is never reported, whatever the model lacks.
    if (needs.tools && !tools)
        missing.emplace_back("tool calling");
    if (needs.vision && !vision)
        missing.emplace_back("images");
    if (needs.structuredOutput && !structuredOutput)
        missing.emplace_back("structured output");
    // A context of exactly the needed size is enough. Needing 32000 where the model holds 8000
    // gives "a 32000-token context (this one holds 8000)".
    if (contextTokens < needs.contextTokens)
        missing.push_back("a " + std::to_string(needs.contextTokens) + "-token context (this one holds " +
                          std::to_string(contextTokens) + ")");
    return missing;
}

namespace tarvik::json {

Value Coding<TarvikModelAbilities>::encode(const TarvikModelAbilities& value)
{
    return ObjectWriter()
        .set("contextTokens", value.contextTokens)
        .set("tools", value.tools)
        .set("parallelTools", value.parallelTools)
        .set("vision", value.vision)
        .set("structuredOutput", value.structuredOutput)
        .set("streaming", value.streaming)
        .take();
}

TarvikModelAbilities Coding<TarvikModelAbilities>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Filled by position: contextTokens comes first here, but last in the needs below, so the two
    // lists cannot be copied from one another.
    return {o.required<std::int64_t>("contextTokens"), o.required<bool>("tools"),
            o.required<bool>("parallelTools"),         o.required<bool>("vision"),
            o.required<bool>("structuredOutput"),      o.required<bool>("streaming")};
}

Value Coding<TarvikModelNeeds>::encode(const TarvikModelNeeds& value)
{
    return ObjectWriter()
        .set("tools", value.tools)
        .set("vision", value.vision)
        .set("structuredOutput", value.structuredOutput)
        .set("contextTokens", value.contextTokens)
        .take();
}

TarvikModelNeeds Coding<TarvikModelNeeds>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // All four fields are required, so a need has to be written out even when it is false.
    return {o.required<bool>("tools"), o.required<bool>("vision"), o.required<bool>("structuredOutput"),
            o.required<std::int64_t>("contextTokens")};
}

} // namespace tarvik::json
