#pragma once

#include "TarvikKit/Agent/CapabilityGrant.hpp"
#include "TarvikKit/Agent/Domain.hpp"
#include "TarvikKit/Agent/ReviewKind.hpp"
#include "TarvikKit/Rules/Rule.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <string>
#include <vector>

// What comes with a domain of work: its own rules, the artifacts its agents make, the reviews
// its work gets and the most any of its agents may be granted.
struct TarvikDomainPack {
    TarvikDomain domain = TarvikDomain::custom;
    std::vector<TarvikRule> rules;
    std::vector<std::string> artifacts;
    std::vector<TarvikReviewKind> reviews;
    TarvikCapabilityGrant ceiling;

    friend bool operator==(const TarvikDomainPack&, const TarvikDomainPack&) = default;
};

template <>
struct tarvik::json::Coding<TarvikDomainPack> {
    static Value encode(const TarvikDomainPack& value);
    static TarvikDomainPack decode(const Value& value, const Path& path);
};
