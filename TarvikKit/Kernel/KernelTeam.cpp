/*
 * Holds the rules and the enlisted agents, and answers capability requests from them. govern
 * replaces the constitution, constraints and normaliser together under the mutex, so vet copies
 * one consistent set and passes it to the guard with the asking instance's agent.
 */
#include "TarvikKit/Kernel/Kernel.hpp"

void TarvikKernel::govern(TarvikConstitution constitution, std::vector<TarvikConstraint> constraints,
                          TarvikRuntimeGuard::PathNormaliser normalise)
{
    std::lock_guard lock(m_mutex);
    m_constitution = std::move(constitution);
    m_constraints = std::move(constraints);
    // Calling an empty std::function throws std::bad_function_call, so an empty one is replaced by
    // the lexical default.
    m_normalise = normalise ? std::move(normalise)
                            : TarvikRuntimeGuard::PathNormaliser(TarvikRuntimeGuard::lexicalPath);
}

void TarvikKernel::enlist(const tarvik::Uuid& instance, TarvikAgent agent)
{
    std::lock_guard lock(m_mutex);
    m_teamAgents.insert_or_assign(instance, std::move(agent));
}

std::optional<TarvikAgent> TarvikKernel::teamAgent(const tarvik::Uuid& instance) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_teamAgents.find(instance);
    return found == m_teamAgents.end() ? std::nullopt : std::optional(found->second);
}

std::optional<TarvikGuardDecision> TarvikKernel::vet(const tarvik::Uuid& asking, const TarvikToolRequest& request) const
{
    // Copied under the lock and decided outside it: following a path's links may touch the disk.
    std::optional<TarvikAgent> agent;
    TarvikConstitution constitution;
    std::vector<TarvikConstraint> constraints;
    TarvikRuntimeGuard::PathNormaliser normalise;
    {
        // The lock ends with this block, before the guard runs; a govern call made after that
        // affects later requests, not this one.
        std::lock_guard lock(m_mutex);
        const auto found = m_teamAgents.find(asking);
        if (found == m_teamAgents.end())
            return std::nullopt;
        agent = found->second;
        constitution = m_constitution;
        constraints = m_constraints;
        normalise = m_normalise;
    }
    return TarvikRuntimeGuard::decide(request, *agent, constitution, constraints, {}, normalise);
}
