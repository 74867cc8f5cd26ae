#pragma once

#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// What happened under the kernel. Each case is a small struct; an unlabelled id is called `id`.
// Only the kernel's own operations record events; six cases are recorded by no operation but keep
// their shapes for whoever comes to produce them.
struct TarvikKernelEvent {
    struct AgentCreated {
        tarvik::Uuid id;
        std::string definition;
        friend bool operator==(const AgentCreated&, const AgentCreated&) = default;
    };
    struct AgentStateChanged {
        tarvik::Uuid id;
        std::string from;
        std::string to;
        std::string because;
        friend bool operator==(const AgentStateChanged&, const AgentStateChanged&) = default;
    };
    struct WorkCreated {
        tarvik::Uuid id;
        std::string title;
        friend bool operator==(const WorkCreated&, const WorkCreated&) = default;
    };
    struct WorkStateChanged {
        tarvik::Uuid id;
        std::string to;
        friend bool operator==(const WorkStateChanged&, const WorkStateChanged&) = default;
    };
    struct ToolCalled {
        tarvik::Uuid id;
        std::string tool;
        tarvik::Uuid by;
        friend bool operator==(const ToolCalled&, const ToolCalled&) = default;
    };
    struct ToolCompleted {
        tarvik::Uuid id;
        std::string status;
        friend bool operator==(const ToolCompleted&, const ToolCompleted&) = default;
    };
    struct FileChanged {
        std::string path;
        tarvik::Uuid by;
        friend bool operator==(const FileChanged&, const FileChanged&) = default;
    };
    struct LockGranted {
        std::string path;
        tarvik::Uuid to;
        friend bool operator==(const LockGranted&, const LockGranted&) = default;
    };
    struct LockRefused {
        std::string path;
        tarvik::Uuid to; // the agent that asked
        tarvik::Uuid heldBy;
        friend bool operator==(const LockRefused&, const LockRefused&) = default;
    };
    struct MessageSent {
        tarvik::Uuid id;
        std::string kind;
        friend bool operator==(const MessageSent&, const MessageSent&) = default;
    };
    struct DeadlockDetected {
        std::vector<tarvik::Uuid> cycle; // each waits on the next, the last on the first
        friend bool operator==(const DeadlockDetected&, const DeadlockDetected&) = default;
    };
    struct LoopDetected {
        tarvik::Uuid id;
        std::string signature;
        std::int64_t times = 0;
        friend bool operator==(const LoopDetected&, const LoopDetected&) = default;
    };
    struct Cancelled {
        tarvik::Uuid id; // the agent named in the request
        std::int64_t cascadedTo = 0;
        friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };
    struct CheckpointTaken {
        tarvik::Uuid id;
        tarvik::Uuid work;
        friend bool operator==(const CheckpointTaken&, const CheckpointTaken&) = default;
    };
    struct InjectionSuspected {
        std::string source;
        std::string marker;
        friend bool operator==(const InjectionSuspected&, const InjectionSuspected&) = default;
    };
    struct SecretRedacted {
        std::string source;
        std::string kind;
        friend bool operator==(const SecretRedacted&, const SecretRedacted&) = default;
    };

    using Case = std::variant<AgentCreated, AgentStateChanged, WorkCreated, WorkStateChanged, ToolCalled, ToolCompleted,
                              FileChanged, LockGranted, LockRefused, MessageSent, DeadlockDetected, LoopDetected,
                              Cancelled, CheckpointTaken, InjectionSuspected, SecretRedacted>;

    template <class T>
    requires std::is_constructible_v<Case, T> TarvikKernelEvent(T payload) : value(std::move(payload)) {}

    Case value;

    // The payload when the event is of case T, else null.
    template <class T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }

    // Deadlocks, loops, suspected injections and redacted secrets: what a person should see.
    bool isNotable() const;

    friend bool operator==(const TarvikKernelEvent&, const TarvikKernelEvent&) = default;
};
