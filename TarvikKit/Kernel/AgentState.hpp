#pragma once

#include "TarvikKit/Kernel/BlockReason.hpp"
#include "TarvikKit/Kernel/WaitReason.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>
#include <optional>
#include <string>

#define TARVIK_ENUMERATE_AGENT_STATES(X)                                                                               \
    X(created)                                                                                                         \
    X(initializing)                                                                                                    \
    X(ready)                                                                                                           \
    X(planning)                                                                                                        \
    X(running) X(waiting) X(verifying) X(completed) X(paused) X(blocked) X(failed) X(recovering) X(cancelled)
// The lifecycle state of an agent under the kernel: thirteen cases, three of them with a payload
// (what a waiting agent waits for, why a blocked one is blocked, what went wrong for a failed one).
class TarvikAgentState {
public:
    enum class Kind : std::uint8_t { TARVIK_ENUMERATE_AGENT_STATES(TARVIK_ENUM_CASE) };

    static TarvikAgentState created() { return TarvikAgentState(Kind::created); }
    static TarvikAgentState initializing() { return TarvikAgentState(Kind::initializing); }
    static TarvikAgentState ready() { return TarvikAgentState(Kind::ready); }
    static TarvikAgentState planning() { return TarvikAgentState(Kind::planning); }
    static TarvikAgentState running() { return TarvikAgentState(Kind::running); }
    static TarvikAgentState waiting(TarvikWaitReason reason);
    static TarvikAgentState verifying() { return TarvikAgentState(Kind::verifying); }
    static TarvikAgentState completed() { return TarvikAgentState(Kind::completed); }
    static TarvikAgentState paused() { return TarvikAgentState(Kind::paused); }
    static TarvikAgentState blocked(TarvikBlockReason reason);
    static TarvikAgentState failed(std::string what);
    static TarvikAgentState recovering() { return TarvikAgentState(Kind::recovering); }
    static TarvikAgentState cancelled() { return TarvikAgentState(Kind::cancelled); }

    Kind kind() const { return m_kind; }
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
    explicit TarvikAgentState(Kind c) : m_kind(c) {}

    // Only the payload of the current case is ever set; the others keep their defaults, so that
    // memberwise equality is equality of case and payload.
    Kind m_kind;
    TarvikWaitReason m_waitReason{};
    TarvikBlockReason m_blockReason{};
    std::string m_failure;
};

std::string_view caseName(TarvikAgentState::Kind c);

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
