#pragma once

#include "TarvikKit/Team/AgentConfig.hpp"
#include "TarvikPlatform/EnumNames.hpp"

#include <string>
#include <vector>

struct TarvikVerificationCheck {
#define TARVIK_ENUMERATE_VERIFICATION_CHECK(X) X(configuration) X(capabilities) X(completeness) X(boundaries)
    enum class Kind { TARVIK_ENUMERATE_VERIFICATION_CHECK(TARVIK_ENUM_CASE) };

    Kind kind = Kind::configuration;
    bool passed = false;
    std::string detail; // what the check found

    friend bool operator==(const TarvikVerificationCheck&, const TarvikVerificationCheck&) = default;
};

TARVIK_ENUM_NAMES(TarvikVerificationCheck::Kind, TARVIK_ENUMERATE_VERIFICATION_CHECK)

struct TarvikAgentVerification {
    std::vector<TarvikVerificationCheck> checks;

    bool passed() const;
    std::vector<TarvikVerificationCheck> failures() const;

    friend bool operator==(const TarvikAgentVerification&, const TarvikAgentVerification&) = default;
};

// Whether a team agent's configuration is fit to work: always the same four checks, in order.
namespace TarvikAgentVerifier {

TarvikAgentVerification verify(const TarvikAgentConfig& config);

} // namespace TarvikAgentVerifier
