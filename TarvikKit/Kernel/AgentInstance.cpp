/*
 * Creates agent instances, moves them through their lifecycle and converts them to and from JSON.
 * A new instance starts with one history entry, and transition is the step that changes the state
 * and adds to the history together, after asking TarvikAgentTransition. Decoding rebuilds an
 * instance from its stored fields without passing through those checks.
 */
#include "TarvikKit/Kernel/AgentInstance.hpp"

#include "TarvikKit/Kernel/AgentTransition.hpp"
#include "TarvikPlatform/Json.hpp"

TarvikAgentInstance::Entry::Entry(tarvik::Date at, const TarvikAgentState& state, std::string because)
    : at(at), state(state.name()), because(std::move(because))
{}

// Takes the state as plain text, so a stored entry is kept as it was read and is not parsed back
// into a TarvikAgentState.
TarvikAgentInstance::Entry::Entry(tarvik::Date at, std::string state, std::string because)
    : at(at), state(std::move(state)), because(std::move(because))
{}

TarvikAgentInstance::TarvikAgentInstance(tarvik::Uuid id, std::string definitionID, std::optional<tarvik::Uuid> taskID,
                                         std::optional<tarvik::Uuid> parentID, std::int64_t depth,
                                         const tarvik::Clock& clock)
    : id(id),
      definitionID(std::move(definitionID)),
      taskID(taskID),
      parentID(parentID),
      depth(depth),
      history{Entry(clock.now(), TarvikAgentState::created(), "created")}
{}

// An empty result means success, the reverse of a bool: a caller that tests the result enters the
// branch when the move was refused.
std::optional<TarvikTransitionRefusal> TarvikAgentInstance::transition(const TarvikAgentState& to,
                                                                       const std::string& because,
                                                                       const tarvik::Clock& clock)
{
    // Checked before anything is written, so a refused move leaves both state and history as they
    // were.
    if (auto refusal = TarvikAgentTransition::refusal(state, to))
        return refusal;
    state = to;
    history.emplace_back(clock.now(), to, because);
    return std::nullopt;
}

namespace tarvik::json {

Value Coding<TarvikAgentInstance>::encode(const TarvikAgentInstance& instance)
{
    return ObjectWriter()
        .set("id", instance.id)
        .set("definitionID", instance.definitionID)
        .set("taskID", instance.taskID)
        .set("parentID", instance.parentID)
        .set("depth", instance.depth)
        .set("state", instance.state)
        .set("history", instance.history)
        .take();
}

TarvikAgentInstance Coding<TarvikAgentInstance>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // The constructor stamps a fresh creation entry with the current time; the stored state and
    // history must be assigned afterwards to replace it.
    TarvikAgentInstance instance(object.required<Uuid>("id"), object.required<std::string>("definitionID"),
                                 object.optional<Uuid>("taskID"), object.optional<Uuid>("parentID"),
                                 object.required<std::int64_t>("depth"));
    instance.state = object.required<TarvikAgentState>("state");
    instance.history = object.required<std::vector<TarvikAgentInstance::Entry>>("history");
    return instance;
}

Value Coding<TarvikAgentInstance::Entry>::encode(const TarvikAgentInstance::Entry& entry)
{
    return ObjectWriter().set("at", entry.at).set("state", entry.state).set("because", entry.because).take();
}

TarvikAgentInstance::Entry Coding<TarvikAgentInstance::Entry>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<Date>("at"), object.required<std::string>("state"),
            object.required<std::string>("because")};
}

} // namespace tarvik::json
