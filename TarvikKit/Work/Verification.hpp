#pragma once

#include "TarvikKit/Agent/Claim.hpp"
#include "TarvikKit/Agent/VerificationStatus.hpp"
#include "TarvikKit/Work/DoneCriteria.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>
#include <vector>

// One judgement of a piece of work against its done criteria.
struct TarvikVerification {
    tarvik::Uuid id;
    tarvik::Uuid workID;
    TarvikVerificationStatus status = TarvikVerificationStatus::unverified;
    TarvikDoneCriteria contract;
    std::vector<TarvikClaim> claims;
    std::optional<tarvik::Uuid> byAgent;
    std::optional<tarvik::Uuid> ofAgent;
    tarvik::Date at;
    std::optional<std::string> reason;

    // The status the marked criteria, the claims and the conflict flag come to.
    static TarvikVerificationStatus judge(const TarvikDoneCriteria& contract, const std::vector<TarvikClaim>& claims,
                                          bool conflicts);

    // Whether the agent judged its own work.
    bool isSelfJudged() const { return byAgent && ofAgent && *byAgent == *ofAgent; }

    friend bool operator==(const TarvikVerification&, const TarvikVerification&) = default;
};

template <>
struct tarvik::json::Coding<TarvikVerification> {
    static Value encode(const TarvikVerification& value);
    static TarvikVerification decode(const Value& value, const Path& path);
};
