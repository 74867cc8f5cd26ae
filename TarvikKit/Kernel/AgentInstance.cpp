#include "TarvikKit/Kernel/AgentInstance.hpp"

#include "TarvikKit/Kernel/AgentTransition.hpp"

TarvikAgentInstance::Entry::Entry(tarvik::Date at, const TarvikAgentState& state, std::string because)
    : at(at), state(state.name()), because(std::move(because))
{
}

TarvikAgentInstance::Entry::Entry(tarvik::Date at, std::string state, std::string because)
    : at(at), state(std::move(state)), because(std::move(because))
{
}

TarvikAgentInstance::TarvikAgentInstance(tarvik::Uuid id, std::string definitionID,
                                         std::optional<tarvik::Uuid> taskID,
                                         std::optional<tarvik::Uuid> parentID, std::int64_t depth,
                                         const tarvik::Clock& clock)
    : id(id), definitionID(std::move(definitionID)), taskID(taskID), parentID(parentID), depth(depth),
      history{Entry(clock.now(), TarvikAgentState::created(), "created")}
{
}

std::optional<TarvikTransitionRefusal> TarvikAgentInstance::transition(const TarvikAgentState& to,
                                                                       const std::string& because,
                                                                       const tarvik::Clock& clock)
{
    if (auto refusal = TarvikAgentTransition::refusal(state, to))
        return refusal;
    state = to;
    history.emplace_back(clock.now(), to, because);
    return std::nullopt;
}
