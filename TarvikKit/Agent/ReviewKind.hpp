/*
 * Defines the review kinds from one macro list, which feeds both the enum and its names, and maps
 * each kind to a fixed question. A kind added to the list also needs its own case in the switch,
 * or its question comes back empty.
 */
#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// The kinds of review a domain's work gets.
#define TARVIK_ENUMERATE_REVIEW_KIND(X)                                                                                \
    X(intent) X(technical) X(evidence) X(reasoning) X(brand) X(accessibility) X(accuracy) X(safety)
enum class TarvikReviewKind { TARVIK_ENUMERATE_REVIEW_KIND(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikReviewKind, TARVIK_ENUMERATE_REVIEW_KIND)

// The one question the review answers.
constexpr std::string_view question(TarvikReviewKind kind)
{
    switch (kind) {
    case TarvikReviewKind::intent: return "Does this do what was actually asked?";
    case TarvikReviewKind::technical: return "Does it work?";
    case TarvikReviewKind::evidence: return "Is every claim backed by a named source?";
    case TarvikReviewKind::reasoning: return "Do the conclusions follow from the data?";
    case TarvikReviewKind::brand: return "Does it follow this project's own rules?";
    case TarvikReviewKind::accessibility: return "Can people with impairments use it?";
    case TarvikReviewKind::accuracy: return "Is it correct?";
    case TarvikReviewKind::safety: return "Does it expose or reach anything it should not?";
    }
    // Reached only by a value that matches no case, such as an integer cast to the enum.
    return {};
}
