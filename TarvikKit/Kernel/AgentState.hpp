#pragma once

#include "TarvikKit/Kernel/BlockReason.hpp"
#include "TarvikKit/Kernel/WaitReason.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>
#include <optional>
#include <string>

// The lifecycle state of an agent under the kernel: thirteen cases, three of them with a payload
// (what a waiting agent waits for, why a blocked one is blocked, what went wrong for a failed one).
class TarvikAgentState {
public:
    enum class Case : std::uint8_t {
        created,
        initializing,
        ready,
        planning,
        running,
        waiting,
        verifying,
        completed,
        paused,
        blocked,
        failed,
        recovering,
        cancelled,
    };

    static TarvikAgentState created() { return TarvikAgentState(Case::created); }
    static TarvikAgentState initializing() { return TarvikAgentState(Case::initializing); }
    static TarvikAgentState ready() { return TarvikAgentState(Case::ready); }
    static TarvikAgentState planning() { return TarvikAgentState(Case::planning); }
    static TarvikAgentState running() { return TarvikAgentState(Case::running); }
    static TarvikAgentState waiting(TarvikWaitReason reason);
    static TarvikAgentState verifying() { return TarvikAgentState(Case::verifying); }
    static TarvikAgentState completed() { return TarvikAgentState(Case::completed); }
    static TarvikAgentState paused() { return TarvikAgentState(Case::paused); }
    static TarvikAgentState blocked(TarvikBlockReason reason);
    static TarvikAgentState failed(std::string what);
    static TarvikAgentState recovering() { return TarvikAgentState(Case::recovering); }
    static TarvikAgentState cancelled() { return TarvikAgentState(Case::cancelled); }

    Case kind() const { return m_case; }
    std::optional<TarvikWaitReason> waitReason() const;
    std::optional<TarvikBlockReason> blockReason() const;
    std::optional<std::string> failure() const;

    // The text form kept by refusals, history entries, events and snapshots ("waiting:agent",
    // "blocked:loop", "failed" without its text).
    std::string name() const;
    // Counts against the kernel's limit of concurrent agents.
    bool isActive() const;
    // Only completed and cancelled are final; a failed agent can still recover.
    bool isTerminal() const;

    friend bool operator==(const TarvikAgentState&, const TarvikAgentState&) = default;

private:
    explicit TarvikAgentState(Case c) : m_case(c) {}

    // Only the payload of the current case is ever set; the others keep their defaults, so that
    // memberwise equality is equality of case and payload.
    Case m_case;
    TarvikWaitReason m_waitReason{};
    TarvikBlockReason m_blockReason{};
    std::string m_failure;
};

std::string_view caseName(TarvikAgentState::Case c);

// {"running": {}}, {"waiting": {"_0": "agent"}}, {"failed": {"_0": "what went wrong"}}; read strictly.
template <>
struct tarvik::json::Coding<TarvikAgentState> {
    static Value encode(const TarvikAgentState& state);
    static TarvikAgentState decode(const Value& value, const Path& path);
};

template <>
struct std::hash<TarvikAgentState> {
    std::size_t operator()(const TarvikAgentState& state) const noexcept;
};
