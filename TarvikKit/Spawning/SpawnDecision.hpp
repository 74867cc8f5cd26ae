#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"

#include <optional>
#include <string>

// What to do when an agent reports a missing specialist, with a reason written for the person.
class TarvikSpawnDecision {
public:
    enum class Kind { notNeeded, delegate, unclear, refused, create };

    static TarvikSpawnDecision notNeeded(std::string because) { return {Kind::notNeeded, std::move(because)}; }
    // An existing definition already covers the need.
    static TarvikSpawnDecision delegate(std::string toDefinitionID, std::string because);
    static TarvikSpawnDecision unclear(std::string because) { return {Kind::unclear, std::move(because)}; }
    // A spawn limit is reached.
    static TarvikSpawnDecision refused(std::string because) { return {Kind::refused, std::move(because)}; }
    static TarvikSpawnDecision create(TarvikAgentDefinition definition, std::string because);

    Kind kind() const { return m_kind; }
    const std::string& because() const { return m_because; }
    // The definition of a `create` decision.
    const std::optional<TarvikAgentDefinition>& creates() const { return m_definition; }
    // The definition to hand the work to, for `delegate`; empty otherwise.
    const std::string& toDefinitionID() const { return m_toDefinitionID; }

    friend bool operator==(const TarvikSpawnDecision&, const TarvikSpawnDecision&) = default;

private:
    TarvikSpawnDecision(Kind c, std::string because) : m_kind(c), m_because(std::move(because)) {}

    Kind m_kind;
    std::string m_because;
    std::string m_toDefinitionID;
    std::optional<TarvikAgentDefinition> m_definition;
};
