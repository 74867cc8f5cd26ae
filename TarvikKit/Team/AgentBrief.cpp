/*
 * Flattens the texts of a brief into one list and converts the brief to and from JSON. Both
 * directions use the same nine keys, and decoding asks for every one of them as required.
 */
#include "TarvikKit/Team/AgentBrief.hpp"

#include "TarvikPlatform/Json.hpp"

std::vector<std::string> TarvikAgentBrief::allText() const
{
    std::vector<std::string> texts{written, objective};
    // Takes pointers so that the lists are not copied before their texts are. The order here is
    // the order of the result, and a new text list in the brief must be added by hand.
    for (const auto* list : {&behaviours, &selfConstraints, &successCriteria, &skills, &knowledge, &examples})
        texts.insert(texts.end(), list->begin(), list->end());
    return texts;
}

namespace tarvik::json {

Value Coding<TarvikAgentBrief>::encode(const TarvikAgentBrief& value)
{
    return ObjectWriter()
        .set("written", value.written)
        .set("objective", value.objective)
        .set("behaviours", value.behaviours)
        .set("selfConstraints", value.selfConstraints)
        .set("successCriteria", value.successCriteria)
        .set("skills", value.skills)
        .set("knowledge", value.knowledge)
        .set("examples", value.examples)
        .set("personality", value.personality)
        .take();
}

TarvikAgentBrief Coding<TarvikAgentBrief>::decode(const Value& value, const Path& path)
{
    using Texts = std::vector<std::string>;
    const ObjectReader o(value, path);
    // Fields are filled by position, so this order must match their declaration. Six neighbours
    // share one type, and swapping two would still compile.
    return {o.required<std::string>("written"),
            o.required<std::string>("objective"),
            o.required<Texts>("behaviours"),
            o.required<Texts>("selfConstraints"),
            o.required<Texts>("successCriteria"),
            o.required<Texts>("skills"),
            o.required<Texts>("knowledge"),
            o.required<Texts>("examples"),
            o.required<std::vector<TarvikPersonality>>("personality")};
}

} // namespace tarvik::json
