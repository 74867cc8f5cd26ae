#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// The twelve team capabilities a team agent acts through; the last three can never be held.
enum class TarvikCapability {
    readFiles,
    writeFiles,
    runTests,
    runCommands,
    browseWeb,
    editBrain,
    deploy,
    spendCredits,
    inviteAgents,
    managePermissions,
    accessSecrets,
    deleteProject,
};

template <>
struct tarvik::EnumNames<TarvikCapability> {
    using C = TarvikCapability;
    static constexpr std::array<std::pair<C, std::string_view>, 12> table{{
        {C::readFiles, "readFiles"},
        {C::writeFiles, "writeFiles"},
        {C::runTests, "runTests"},
        {C::runCommands, "runCommands"},
        {C::browseWeb, "browseWeb"},
        {C::editBrain, "editBrain"},
        {C::deploy, "deploy"},
        {C::spendCredits, "spendCredits"},
        {C::inviteAgents, "inviteAgents"},
        {C::managePermissions, "managePermissions"},
        {C::accessSecrets, "accessSecrets"},
        {C::deleteProject, "deleteProject"},
    }};
};

// The capabilities no agent may ever hold.
inline constexpr std::array<TarvikCapability, 3> unownableCapabilities{
    TarvikCapability::managePermissions,
    TarvikCapability::accessSecrets,
    TarvikCapability::deleteProject,
};

constexpr bool isUnownable(TarvikCapability capability)
{
    return capability == TarvikCapability::managePermissions || capability == TarvikCapability::accessSecrets ||
           capability == TarvikCapability::deleteProject;
}
