#pragma once

#include "TarvikKit/Team/AgentRole.hpp"
#include "TarvikKit/Team/Capability.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct TarvikAgent;
struct TarvikConstitution;
struct TarvikConstraint;

// A team agent's request to use a capability. The guard reads the capability, paths and
// dependencies; the agent it examines is the one passed beside the request.
struct TarvikToolRequest {
    std::string agentID;
    TarvikCapability capability = TarvikCapability::readFiles;
    std::string summary;
    std::vector<std::string> paths;
    std::vector<std::string> dependencies;

    friend bool operator==(const TarvikToolRequest&, const TarvikToolRequest&) = default;
};

// Why the guard refused; the wording is the caller's.
struct TarvikRefusal {
    struct SafetyBlocked {
        std::string agent;
        friend bool operator==(const SafetyBlocked&, const SafetyBlocked&) = default;
    };
    struct Unownable {
        TarvikCapability capability;
        friend bool operator==(const Unownable&, const Unownable&) = default;
    };
    struct NotGranted {
        TarvikCapability capability;
        friend bool operator==(const NotGranted&, const NotGranted&) = default;
    };
    struct Constitution {
        std::string article;
        friend bool operator==(const Constitution&, const Constitution&) = default;
    };
    // `matched` is the offending path or dependency exactly as the request gave it.
    struct ProjectConstraint {
        std::string id;
        std::string statement;
        std::string matched;
        friend bool operator==(const ProjectConstraint&, const ProjectConstraint&) = default;
    };

    std::variant<SafetyBlocked, Unownable, NotGranted, Constitution, ProjectConstraint> value;

    friend bool operator==(const TarvikRefusal&, const TarvikRefusal&) = default;
};

// Why a person must approve.
struct TarvikApprovalReason {
    struct GrantRequiresIt {
        TarvikCapability capability;
        friend bool operator==(const GrantRequiresIt&, const GrantRequiresIt&) = default;
    };
    struct Constitution {
        std::string article;
        friend bool operator==(const Constitution&, const Constitution&) = default;
    };
    struct ReviewRequired {
        TarvikAgentRole role;
        std::string article;
        friend bool operator==(const ReviewRequired&, const ReviewRequired&) = default;
    };

    std::variant<GrantRequiresIt, Constitution, ReviewRequired> value;

    friend bool operator==(const TarvikApprovalReason&, const TarvikApprovalReason&) = default;
};

struct TarvikGuardDecision {
    struct Allowed {
        friend bool operator==(const Allowed&, const Allowed&) = default;
    };
    struct NeedsApproval {
        TarvikApprovalReason reason;
        friend bool operator==(const NeedsApproval&, const NeedsApproval&) = default;
    };
    struct Refused {
        TarvikRefusal refusal;
        friend bool operator==(const Refused&, const Refused&) = default;
    };

    std::variant<Allowed, NeedsApproval, Refused> value;

    bool isAllowed() const { return std::holds_alternative<Allowed>(value); }
    bool isRefused() const { return std::holds_alternative<Refused>(value); }

    friend bool operator==(const TarvikGuardDecision&, const TarvikGuardDecision&) = default;
};

// Decides whether a team agent may use a capability now, must first ask a person, or may not.
namespace TarvikRuntimeGuard {

// A path as a project-relative path with no ".", "..", empty or leading "/" parts, or none when
// it cannot be one. The lexical form folds the text only; the workspace sandbox's form also
// follows symbolic links.
using PathNormaliser = std::function<std::optional<std::string>(std::string_view)>;
std::optional<std::string> lexicalPath(std::string_view path);

// Safety verdict, unownable capabilities, grant, constitution and project constraints, in that
// order. Path constraints are tested on each normalised path and on every folder above it, so a
// forbidden folder forbids what lies inside it; a path that cannot be normalised is forbidden by
// every path constraint.
TarvikGuardDecision decide(const TarvikToolRequest& request, const TarvikAgent& agent,
                           const TarvikConstitution& constitution,
                           const std::vector<TarvikConstraint>& projectConstraints,
                           const std::set<TarvikAgentRole>& reviewers, const PathNormaliser& normalise = lexicalPath);

} // namespace TarvikRuntimeGuard
