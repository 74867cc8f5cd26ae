#pragma once

#include "TarvikKit/Rules/DomainPack.hpp"

#include <vector>

struct TarvikAgentDefinition;

// The built-in domain packs and the universal rules that bind every agent.
namespace TarvikDomainPacks {

const std::vector<TarvikRule>& universal();
TarvikDomainPack pack(TarvikDomain domain);

// The definition's own grant narrowed by its domain's ceiling.
TarvikCapabilityGrant resolvedGrant(const TarvikAgentDefinition& definition);
// The universal rules followed by the rules of the definition's domain.
std::vector<TarvikRule> rules(const TarvikAgentDefinition& definition);
std::vector<TarvikReviewKind> reviews(const TarvikAgentDefinition& definition);

} // namespace TarvikDomainPacks
