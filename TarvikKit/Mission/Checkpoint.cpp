/*
 * Judges whether a run is complete and converts checkpoints to and from JSON. The completion
 * queries build on each other: conditions() pairs each mark with its display name, unmet() filters
 * that list, and isReady() asks whether the filter left anything. Work states are written as a
 * flat array of alternating ids and states, so encode and decode must keep to the same layout.
 */
#include "TarvikKit/Mission/Checkpoint.hpp"

#include "TarvikPlatform/Json.hpp"

std::vector<TarvikCompletion::Condition> TarvikCompletion::conditions() const
{
    return {{"Implemented", implemented},
            {"Tests pass", testsPass},
            {"Stayed inside the contract", contractHeld},
            {"No architecture conflicts", noConflicts},
            {"User flows intact", flowsIntact}};
}

bool TarvikCompletion::isReady() const
{
    return unmet().empty();
}

std::vector<std::string> TarvikCompletion::unmet() const
{
    std::vector<std::string> names;
    // Comparing the optional with true also catches an unset value: with flowsIntact unset, "User
    // flows intact" is listed as unmet.
    for (const Condition& condition : conditions())
        if (condition.met != true)
            names.push_back(condition.name);
    return names;
}

namespace tarvik::json {

Value Coding<TarvikCheckpoint>::encode(const TarvikCheckpoint& value)
{
    // A map keyed by identifiers is one array alternating key and value.
    Value workStates = Value::array();
    // The map is ordered by id, so equal maps give the same array order; two entries give four
    // elements: id, state, id, state.
    for (const auto& [id, state] : value.workStates) {
        workStates.push_back(json::encode(id));
        workStates.push_back(json::encode(state));
    }
    return ObjectWriter()
        .set("id", value.id)
        .set("at", value.at)
        .set("stage", value.stage)
        .set("objective", value.objective)
        .set("constraints", value.constraints)
        .set("touched", value.touched)
        .set("completedSideEffects", value.completedSideEffects)
        .set("workStates", workStates)
        .set("budget", value.budget)
        .take();
}

TarvikCheckpoint Coding<TarvikCheckpoint>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // The work states start empty here and are filled in below, once the array's shape has been
    // checked.
    TarvikCheckpoint checkpoint{object.required<Uuid>("id"),
                                object.required<Date>("at"),
                                object.required<TarvikStage>("stage"),
                                object.required<std::string>("objective"),
                                object.required<std::vector<std::string>>("constraints"),
                                object.required<std::vector<std::string>>("touched"),
                                object.required<std::vector<std::string>>("completedSideEffects"),
                                {},
                                object.optional<TarvikBudget>("budget")};
    const auto states = object.required<Value>("workStates");
    const Path statesPath = path.child("workStates");
    if (!states.is_array())
        throwMismatch(states, statesPath, "array");
    // An odd count would make states[index + 1] run past the end in the loop below.
    if (states.size() % 2 != 0)
        throwCorrupted(statesPath, "array", "Expected an even number of elements: keys alternating with values.");
    // When an id occurs twice, the later pair wins. Error paths use the array index, so a fault in
    // the second state points at element 3.
    for (std::size_t index = 0; index < states.size(); index += 2)
        checkpoint.workStates.insert_or_assign(
            json::decode<Uuid>(states[index], statesPath.child(index)),
            json::decode<TarvikWorkState>(states[index + 1], statesPath.child(index + 1)));
    return checkpoint;
}

} // namespace tarvik::json
