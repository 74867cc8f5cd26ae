#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// The kinds of review a domain's work gets.
enum class TarvikReviewKind { intent, technical, evidence, reasoning, brand, accessibility, accuracy, safety };

template <>
struct tarvik::EnumNames<TarvikReviewKind> {
    using R = TarvikReviewKind;
    static constexpr std::array<std::pair<R, std::string_view>, 8> table{{
        {R::intent, "intent"},
        {R::technical, "technical"},
        {R::evidence, "evidence"},
        {R::reasoning, "reasoning"},
        {R::brand, "brand"},
        {R::accessibility, "accessibility"},
        {R::accuracy, "accuracy"},
        {R::safety, "safety"},
    }};
};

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
    return {};
}
