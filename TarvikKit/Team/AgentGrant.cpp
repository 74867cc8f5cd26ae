/*
 * Holds the permission per capability for one agent, supplies the starting grant of each role, and
 * lists capabilities by permission. The constructor and set guard the same rule from two sides: an
 * unownable capability is never stored as anything but denied. The three listing methods share one
 * filter that reads through permission, so they treat missing entries as permission does.
 */
#include "TarvikKit/Team/AgentGrant.hpp"

#include "TarvikKit/Team/PermissionAuthority.hpp"

#include <functional>

namespace {

// Walks every declared capability instead of the stored entries. That gives declaration order and
// also offers capabilities without an entry to the test, as denied.
std::vector<TarvikCapability> capabilitiesWhere(const TarvikAgentGrant& grant,
                                                const std::function<bool(TarvikPermission)>& keep)
{
    std::vector<TarvikCapability> result;
    for (TarvikCapability capability : tarvik::allCases<TarvikCapability>())
        if (keep(grant.permission(capability)))
            result.push_back(capability);
    return result;
}

} // namespace

TarvikAgentGrant::TarvikAgentGrant(Entries entries) : m_entries(std::move(entries))
{
    // Runs after the caller's entries are taken over, so it overrides whatever they said. It also
    // inserts missing ones, which makes a grant built from an empty map equal to none().
    for (TarvikCapability capability : unownableCapabilities)
        m_entries[capability] = TarvikPermission::denied;
}

const TarvikAgentGrant& TarvikAgentGrant::none()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const TarvikAgentGrant empty{Entries{}};
    return empty;
}

TarvikAgentGrant TarvikAgentGrant::standard(TarvikAgentRole role)
{
    using C = TarvikCapability;
    using P = TarvikPermission;
    // The base for every role, which custom keeps unchanged. The cases below state what a role
    // sets on top: a researcher, for one, has this table with browseWeb allowed.
    Entries map{
        {C::readFiles, P::allowed},  {C::writeFiles, P::denied},     {C::runTests, P::allowed},
        {C::runCommands, P::denied}, {C::browseWeb, P::denied},      {C::editBrain, P::denied},
        {C::deploy, P::approval},    {C::spendCredits, P::approval}, {C::inviteAgents, P::approval},
    };
    switch (role) {
    case TarvikAgentRole::designer:
    case TarvikAgentRole::product:
        map[C::writeFiles] = P::approval;
        map[C::editBrain] = P::approval;
        break;
    case TarvikAgentRole::architect:
        map[C::writeFiles] = P::approval;
        map[C::editBrain] = P::allowed;
        break;
    case TarvikAgentRole::engineer:
        map[C::writeFiles] = P::allowed;
        map[C::runCommands] = P::approval;
        break;
    case TarvikAgentRole::researcher: map[C::browseWeb] = P::allowed; break;
    case TarvikAgentRole::qa:
        map[C::runCommands] = P::approval;
        map[C::writeFiles] = P::approval;
        break;
    case TarvikAgentRole::security:
        map[C::browseWeb] = P::approval;
        map[C::writeFiles] = P::denied;
        break;
    case TarvikAgentRole::custom: break;
    }
    // Going through the constructor applies the unownable rule last, so neither the table nor a
    // role's case can get round it.
    return TarvikAgentGrant(std::move(map));
}

TarvikPermission TarvikAgentGrant::permission(TarvikCapability capability) const
{
    const auto found = m_entries.find(capability);
    // A missing entry reads the same as a stored denial here, yet equality compares the maps
    // themselves and tells the two apart.
    return found == m_entries.end() ? TarvikPermission::denied : found->second;
}

bool TarvikAgentGrant::set(TarvikPermission permission, TarvikCapability capability, const TarvikPermissionAuthority&)
{
    // Checked before the map is touched, so a refusal leaves the grant as it was.
    if (isUnownable(capability))
        return false;
    m_entries[capability] = permission;
    return true;
}

std::vector<TarvikCapability> TarvikAgentGrant::allowed() const
{
    return capabilitiesWhere(*this, [](TarvikPermission p) { return p == TarvikPermission::allowed; });
}

std::vector<TarvikCapability> TarvikAgentGrant::needsApproval() const
{
    return capabilitiesWhere(*this, [](TarvikPermission p) { return p == TarvikPermission::approval; });
}

std::vector<TarvikCapability> TarvikAgentGrant::requested() const
{
    return capabilitiesWhere(*this, [](TarvikPermission p) { return p != TarvikPermission::denied; });
}
