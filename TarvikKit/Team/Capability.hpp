/*
 * Defines the capabilities an agent can request and marks those that no grant may give. The enum
 * and its names are generated from one list, so a new capability is added there once and the two
 * stay in step.
 */
#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// The twelve team capabilities a team agent acts through; the last three can never be held.
#define TARVIK_ENUMERATE_CAPABILITY(X)                                                                                 \
    X(readFiles)                                                                                                       \
    X(writeFiles)                                                                                                      \
    X(runTests)                                                                                                        \
    X(runCommands)                                                                                                     \
    X(browseWeb)                                                                                                       \
    X(editBrain) X(deploy) X(spendCredits) X(inviteAgents) X(managePermissions) X(accessSecrets) X(deleteProject)
enum class TarvikCapability { TARVIK_ENUMERATE_CAPABILITY(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikCapability, TARVIK_ENUMERATE_CAPABILITY)

// The capabilities no agent may ever hold.
inline constexpr std::array<TarvikCapability, 3> unownableCapabilities{
    TarvikCapability::managePermissions,
    TarvikCapability::accessSecrets,
    TarvikCapability::deleteProject,
};

// Spells out the same three capabilities as `unownableCapabilities` instead of searching the
// array, so a change to one must be made in the other. The scanner and the verifier both ask this
// before they look at a role's grant, which is why the answer does not depend on the role.
constexpr bool isUnownable(TarvikCapability capability)
{
    return capability == TarvikCapability::managePermissions || capability == TarvikCapability::accessSecrets ||
           capability == TarvikCapability::deleteProject;
}
