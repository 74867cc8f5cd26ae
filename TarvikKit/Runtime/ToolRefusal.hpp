#pragma once

#include "TarvikKit/Runtime/FileRequest.hpp"
#include "TarvikKit/Team/RuntimeGuard.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <string>
#include <variant>

// Why a tool call was not run. Its sentence is what the model reads as the call's error result.
struct TarvikToolRefusal {
    struct NoSuchTool {
        std::string name;
        friend bool operator==(const NoSuchTool&, const NoSuchTool&) = default;
    };
    struct BeyondCapabilities {
        std::string tool;
        std::string verb;
        friend bool operator==(const BeyondCapabilities&, const BeyondCapabilities&) = default;
    };
    struct NeedsApproval {
        TarvikFileRequest request;
        friend bool operator==(const NeedsApproval&, const NeedsApproval&) = default;
    };
    struct FileLocked {
        std::string path;
        tarvik::Uuid holder;
        friend bool operator==(const FileLocked&, const FileLocked&) = default;
    };
    struct TooManyCalls {
        std::int64_t limit;
        friend bool operator==(const TooManyCalls&, const TooManyCalls&) = default;
    };
    // The permission policy refused the file request outright; carries the policy's reason.
    struct NotPermitted {
        std::string path;
        std::string reason;
        friend bool operator==(const NotPermitted&, const NotPermitted&) = default;
    };
    // A tool that acts on one file was called without naming it.
    struct MissingPath {
        std::string tool;
        std::string argument;
        friend bool operator==(const MissingPath&, const MissingPath&) = default;
    };

    // The call's arguments are not a JSON object (a cut-off or malformed answer), so it cannot
    // be known what the call would act on.
    struct UnreadableArguments {
        std::string tool;
        friend bool operator==(const UnreadableArguments&, const UnreadableArguments&) = default;
    };

    // The runtime guard refused a team agent's call, or wants a person to approve it first.
    struct TeamGuard {
        std::string tool;
        TarvikGuardDecision decision;
        friend bool operator==(const TeamGuard&, const TeamGuard&) = default;
    };

    std::variant<NoSuchTool, BeyondCapabilities, NeedsApproval, FileLocked, TooManyCalls, NotPermitted, MissingPath,
                 UnreadableArguments, TeamGuard>
        value;

    // The holder of a lock is never named to the model.
    std::string sentence() const;

    friend bool operator==(const TarvikToolRefusal&, const TarvikToolRefusal&) = default;
};
