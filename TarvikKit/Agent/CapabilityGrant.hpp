#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

// The eight things an agent may touch, as the agent runtime enforces them.
struct TarvikCapabilityGrant {
    bool readFiles = false;
    bool writeFiles = false;
    bool deleteFiles = false;
    bool runCommands = false;
    bool network = false;
    bool git = false;
    bool installPackages = false;
    bool secrets = false;

    static constexpr TarvikCapabilityGrant readOnly() { return {.readFiles = true}; }
    static constexpr TarvikCapabilityGrant researcher() { return {.readFiles = true, .network = true}; }
    static constexpr TarvikCapabilityGrant builder()
    {
        return {.readFiles = true, .writeFiles = true, .runCommands = true, .git = true};
    }

    // Each flag kept only where both grants set it.
    constexpr TarvikCapabilityGrant narrowed(const TarvikCapabilityGrant& by) const
    {
        return {readFiles && by.readFiles,
                writeFiles && by.writeFiles,
                deleteFiles && by.deleteFiles,
                runCommands && by.runCommands,
                network && by.network,
                git && by.git,
                installPackages && by.installPackages,
                secrets && by.secrets};
    }

    // Whether every flag set in `other` is set here too.
    constexpr bool covers(const TarvikCapabilityGrant& other) const { return narrowed(other) == other; }

    friend constexpr bool operator==(const TarvikCapabilityGrant&, const TarvikCapabilityGrant&) = default;
};

template <>
struct tarvik::json::Coding<TarvikCapabilityGrant> {
    static Value encode(const TarvikCapabilityGrant& value);
    static TarvikCapabilityGrant decode(const Value& value, const Path& path);
};
