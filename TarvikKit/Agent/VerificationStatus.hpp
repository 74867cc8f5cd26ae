#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// How far a piece of work (or an artifact) is proven.
enum class TarvikVerificationStatus { verified, partiallyVerified, unverified, failed, blocked, conflicted };

template <>
struct tarvik::EnumNames<TarvikVerificationStatus> {
    using S = TarvikVerificationStatus;
    static constexpr std::array<std::pair<S, std::string_view>, 6> table{{
        {S::verified, "verified"},
        {S::partiallyVerified, "partiallyVerified"},
        {S::unverified, "unverified"},
        {S::failed, "failed"},
        {S::blocked, "blocked"},
        {S::conflicted, "conflicted"},
    }};
};

constexpr bool isDone(TarvikVerificationStatus status)
{
    return status == TarvikVerificationStatus::verified;
}

// A blocked or conflicted judgement needs a person to settle it.
constexpr bool wantsHuman(TarvikVerificationStatus status)
{
    return status == TarvikVerificationStatus::blocked || status == TarvikVerificationStatus::conflicted;
}
