/*
 * Builds the two decisions that carry more than a reason: delegate adds the id of a definition,
 * create adds a whole definition, and the other field stays empty.
 */
#include "TarvikKit/Spawning/SpawnDecision.hpp"

TarvikSpawnDecision TarvikSpawnDecision::delegate(std::string toDefinitionID, std::string because)
{
    TarvikSpawnDecision decision(Kind::delegate, std::move(because));
    decision.m_toDefinitionID = std::move(toDefinitionID);
    return decision;
}

TarvikSpawnDecision TarvikSpawnDecision::create(TarvikAgentDefinition definition, std::string because)
{
    TarvikSpawnDecision decision(Kind::create, std::move(because));
    decision.m_definition = std::move(definition);
    return decision;
}
