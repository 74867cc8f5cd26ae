/*
 * Builds the refusal's text once at construction, so that what() can return it without allocating.
 */
#include "TarvikKit/Kernel/TransitionRefusal.hpp"

#include "TarvikKit/Kernel/AgentState.hpp"

// description() reads the three text members, so m_what must stay declared after them: members are
// initialised in declaration order.
TarvikTransitionRefusal::TarvikTransitionRefusal(std::string from, std::string to, std::string because)
    : from(std::move(from)), to(std::move(to)), because(std::move(because)), m_what(description())
{}

TarvikTransitionRefusal::TarvikTransitionRefusal(const TarvikAgentState& from, const TarvikAgentState& to,
                                                 std::string because)
    : TarvikTransitionRefusal(from.name(), to.name(), std::move(because))
{}

std::string TarvikTransitionRefusal::description() const
{
    return from + " \u2192 " + to + " refused: " + because;
}

const char* TarvikTransitionRefusal::what() const noexcept
{
    // Later changes to the public fields do not show here.
    return m_what.c_str();
}
