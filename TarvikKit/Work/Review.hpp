#pragma once

#include "TarvikKit/Agent/ReviewKind.hpp"
#include "TarvikKit/Work/WorkState.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>
#include <vector>

// What a review found about one condition. The verdict speaks of the condition as a requirement:
// met on a must-not condition means the forbidden thing did not happen.
#define TARVIK_ENUMERATE_REVIEW_VERDICT(X) X(met) X(notMet) X(unchecked)
struct TarvikReviewFinding {
    enum class Verdict { TARVIK_ENUMERATE_REVIEW_VERDICT(TARVIK_ENUM_CASE) };

    std::string id;
    std::string condition;
    Verdict verdict = Verdict::unchecked;
    std::string because;
    std::vector<std::string> evidence;

    friend bool operator==(const TarvikReviewFinding&, const TarvikReviewFinding&) = default;
};

TARVIK_ENUM_NAMES(TarvikReviewFinding::Verdict, TARVIK_ENUMERATE_REVIEW_VERDICT)

// A second model's judgement of finished work, one finding per condition.
struct TarvikReview {
    tarvik::Uuid workID;
    std::string reviewer;
    std::string model;
    bool wasIndependent = false;
    std::vector<TarvikReviewKind> kinds;
    std::vector<TarvikReviewFinding> findings;
    std::vector<std::string> notes;

    bool passed() const;
    std::vector<TarvikReviewFinding> failing() const;
    std::vector<TarvikReviewFinding> unchecked() const;
    // Completed when every finding is met, partial when any is not, else still verifying.
    TarvikWorkState verdict() const;

    friend bool operator==(const TarvikReview&, const TarvikReview&) = default;
};

template <>
struct tarvik::json::Coding<TarvikReviewFinding> {
    static Value encode(const TarvikReviewFinding& value);
    static TarvikReviewFinding decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikReview> {
    static Value encode(const TarvikReview& value);
    static TarvikReview decode(const Value& value, const Path& path);
};
