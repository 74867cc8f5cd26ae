/*
 * Reduces a team agent's grant to the runtime's flags by asking for one permission at a time.
 */
#include "TarvikKit/Agent/GrantBridge.hpp"

#include "TarvikKit/Team/AgentGrant.hpp"

TarvikCapabilityGrant TarvikGrantBridge::capabilities(const TarvikAgentGrant& grant)
{
    const auto allowed = [&](TarvikCapability c) { return grant.permission(c) == TarvikPermission::allowed; };
    using C = TarvikCapability;
    // Starts with every flag off; deleteFiles and installPackages are not set below and so stay
    // off.
    TarvikCapabilityGrant result;
    result.readFiles = allowed(C::readFiles);
    result.writeFiles = allowed(C::writeFiles);
    // Permission to run tests alone is enough to turn on running commands in general.
    result.runCommands = allowed(C::runCommands) || allowed(C::runTests);
    result.network = allowed(C::browseWeb);
    result.git = allowed(C::writeFiles);
    result.secrets = allowed(C::accessSecrets);
    return result;
}

std::vector<TarvikCapability> TarvikGrantBridge::awaitingApproval(const TarvikAgentGrant& grant)
{
    return grant.needsApproval();
}
