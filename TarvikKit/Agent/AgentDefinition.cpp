/*
 * Matches capability names, pairs skills with their notes, and carries an agent definition to JSON
 * and back. The two Coding functions meet only through their key texts. A key changed in the
 * writer alone would not fail on reading, except for `id` and `name`: the field would quietly fall
 * back to its default.
 */
#include "TarvikKit/Agent/AgentDefinition.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

bool TarvikAgentDefinition::claims(std::string_view capability) const
{
    // Lower-casing both sides makes "Review" match "review", while "review code" matches neither.
    // An empty list claims nothing.
    const std::string wanted = tarvik::text::lowercased(capability);
    return std::ranges::any_of(capabilities,
                               [&](const std::string& c) { return tarvik::text::lowercased(c) == wanted; });
}

std::vector<std::pair<std::string, std::optional<std::string>>> TarvikAgentDefinition::describedSkills() const
{
    std::vector<std::pair<std::string, std::optional<std::string>>> described;
    described.reserve(skills.size());
    for (const std::string& skill : skills) {
        // Looked up with find, so a skill without a note gives nullopt and stays distinct from one
        // whose note is empty text. A note whose key is not in `skills` is left out, and a skill
        // listed twice comes out twice.
        const auto note = skillNotes.find(skill);
        described.emplace_back(skill, note == skillNotes.end() ? std::nullopt : std::optional(note->second));
    }
    return described;
}

namespace tarvik::json {

Value Coding<TarvikAgentDefinition>::encode(const TarvikAgentDefinition& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("version", value.version)
        .set("origin", value.origin)
        .set("domain", value.domain)
        .set("name", value.name)
        .set("role", value.role)
        .set("summary", value.summary)
        .set("mission", value.mission)
        .set("capabilities", value.capabilities)
        .set("skills", value.skills)
        .set("skillNotes", value.skillNotes)
        .set("ruleIDs", value.ruleIDs)
        .set("grant", value.grant)
        .set("autonomy", value.autonomy)
        .set("model", value.model)
        .set("maySpawn", value.maySpawn)
        .set("maxDepth", value.maxDepth)
        .take();
}

// Only `id` and `name` are required; a missing or null key takes the field's default, but a
// present value of the wrong kind still fails the whole definition.
TarvikAgentDefinition Coding<TarvikAgentDefinition>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Starts with the struct's own initialisers, which are the defaults that remain wherever
    // `read` finds nothing.
    TarvikAgentDefinition d;
    const auto read = [&]<class T>(std::string_view key, T& field) {
        if (auto found = o.optional<T>(key))
            field = std::move(*found);
    };
    d.id = o.required<std::string>("id");
    read("version", d.version);
    read("origin", d.origin);
    read("domain", d.domain);
    d.name = o.required<std::string>("name");
    read("role", d.role);
    read("summary", d.summary);
    read("mission", d.mission);
    read("capabilities", d.capabilities);
    read("skills", d.skills);
    read("skillNotes", d.skillNotes);
    read("ruleIDs", d.ruleIDs);
    read("grant", d.grant);
    read("autonomy", d.autonomy);
    // The field is itself optional, so the result is assigned directly; `read` would deduce the
    // optional as the type to decode.
    d.model = o.optional<TarvikModelChoice>("model");
    read("maySpawn", d.maySpawn);
    read("maxDepth", d.maxDepth);
    return d;
}

} // namespace tarvik::json
