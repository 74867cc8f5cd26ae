#pragma once

#include "TarvikKit/EnumCases.hpp"
#include "TarvikKit/Forward.hpp"
#include "TarvikKit/Team/AgentRole.hpp"
#include "TarvikKit/Team/Capability.hpp"
#include "TarvikKit/Team/Permission.hpp"

#include <map>
#include <vector>

// One team agent's permission per team capability. A capability without an entry counts as
// denied; the three capabilities no agent may hold are always present as denied.
class TarvikAgentGrant {
public:
    using Entries = std::map<TarvikCapability, TarvikPermission>;

    // The same as `none`: only the three unownable capabilities, denied.
    TarvikAgentGrant() : TarvikAgentGrant(Entries{}) {}
    explicit TarvikAgentGrant(Entries entries);

    static const TarvikAgentGrant& none();
    // The grant every agent of the role starts from.
    static TarvikAgentGrant standard(TarvikAgentRole role);

    const Entries& entries() const { return m_entries; }
    TarvikPermission permission(TarvikCapability capability) const;

    // Stores the permission; refused (false, nothing changed) for an unownable capability. The
    // authority is not kept: a caller that wants the history keeps it itself.
    bool set(TarvikPermission permission, TarvikCapability capability, const TarvikPermissionAuthority& authority);

    // Capabilities in declaration order whose permission is allowed, approval, or either.
    std::vector<TarvikCapability> allowed() const;
    std::vector<TarvikCapability> needsApproval() const;
    std::vector<TarvikCapability> requested() const;

    friend bool operator==(const TarvikAgentGrant&, const TarvikAgentGrant&) = default;

private:
    Entries m_entries;
};
