#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// What sort of observation a piece of evidence is, declared from weakest to strongest.
#define TARVIK_ENUMERATE_EVIDENCE_KIND(X)                                                                              \
    X(assertion) X(human) X(file) X(apiResponse) X(pageState) X(diff) X(commandOutput) X(testResult)
enum class TarvikEvidenceKind { TARVIK_ENUMERATE_EVIDENCE_KIND(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikEvidenceKind, TARVIK_ENUMERATE_EVIDENCE_KIND)

// Everything but a bare assertion is evidence independent of the one who claims.
constexpr bool isIndependent(TarvikEvidenceKind kind)
{
    return kind != TarvikEvidenceKind::assertion;
}
