/*
 * Converts spawn budgets and dynamic agent records to and from JSON, and applies a person's wish
 * to keep an agent. Each encode and decode pair must use the same key strings, or a stored value
 * can't be read back.
 */
#include "TarvikKit/Spawning/DynamicAgentRecord.hpp"
#include "TarvikKit/Spawning/SpawnBudget.hpp"

#include "TarvikPlatform/Json.hpp"

bool TarvikDynamicAgentRecord::keep(bool byPerson)
{
    // The result tells whether a person decided, not whether anything changed: keeping an agent
    // that is already kept returns true again.
    if (byPerson)
        disposition = TarvikAgentDisposition::keep;
    return byPerson;
}

namespace tarvik::json {

Value Coding<TarvikSpawnBudget>::encode(const TarvikSpawnBudget& budget)
{
    return ObjectWriter()
        .set("maxDepth", budget.maxDepth)
        .set("maxAgents", budget.maxAgents)
        .set("maxChildren", budget.maxChildren)
        .set("maxNewDefinitions", budget.maxNewDefinitions)
        .take();
}

TarvikSpawnBudget Coding<TarvikSpawnBudget>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // The values fill the fields by position, in declaration order. All four have the same type,
    // so a swapped pair would compile and silently exchange two limits.
    return {object.required<std::int64_t>("maxDepth"), object.required<std::int64_t>("maxAgents"),
            object.required<std::int64_t>("maxChildren"), object.required<std::int64_t>("maxNewDefinitions")};
}

Value Coding<TarvikDynamicAgentRecord>::encode(const TarvikDynamicAgentRecord& record)
{
    return ObjectWriter()
        .set("id", record.id)
        .set("definition", record.definition)
        .set("createdFor", record.createdFor)
        .set("because", record.because)
        .set("disposition", record.disposition)
        .set("created", record.created)
        .set("outcome", record.outcome)
        .take();
}

TarvikDynamicAgentRecord Coding<TarvikDynamicAgentRecord>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // Also filled by position, so a new field needs its place here to match the struct. Only the
    // outcome is read as optional, which lets a record written before its agent had a verdict be
    // read back.
    return {object.required<Uuid>("id"),
            object.required<TarvikAgentDefinition>("definition"),
            object.required<Uuid>("createdFor"),
            object.required<std::string>("because"),
            object.required<TarvikAgentDisposition>("disposition"),
            object.required<Date>("created"),
            object.optional<TarvikAgentResult::Verdict>("outcome")};
}

} // namespace tarvik::json
