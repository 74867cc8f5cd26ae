#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// How far a piece of work (or an artifact) is proven.
#define TARVIK_ENUMERATE_VERIFICATION_STATUS(X)                                                                        \
    X(verified) X(partiallyVerified) X(unverified) X(failed) X(blocked) X(conflicted)
enum class TarvikVerificationStatus { TARVIK_ENUMERATE_VERIFICATION_STATUS(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikVerificationStatus, TARVIK_ENUMERATE_VERIFICATION_STATUS)

constexpr bool isDone(TarvikVerificationStatus status)
{
    return status == TarvikVerificationStatus::verified;
}

// A blocked or conflicted judgement needs a person to settle it.
constexpr bool wantsHuman(TarvikVerificationStatus status)
{
    return status == TarvikVerificationStatus::blocked || status == TarvikVerificationStatus::conflicted;
}
