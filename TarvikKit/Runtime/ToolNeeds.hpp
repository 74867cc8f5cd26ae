#pragma once

#include <optional>
#include <string>

struct TarvikCapabilityGrant;

// What running a tool can do, and which call argument names the file it acts on.
struct TarvikToolNeeds {
    bool reads = false;
    bool writes = false;
    bool deletes = false;
    bool executes = false;
    bool network = false;
    std::optional<std::string> pathArgument = std::nullopt;

    // Whether the grant covers every need (its git, package and secret flags are not consulted).
    bool allowed(const TarvikCapabilityGrant& by) const;
    // "delete", "run", "edit", "fetch" or "read": the most far-reaching thing the tool does.
    std::string strongestVerb() const;

    friend bool operator==(const TarvikToolNeeds&, const TarvikToolNeeds&) = default;
};
