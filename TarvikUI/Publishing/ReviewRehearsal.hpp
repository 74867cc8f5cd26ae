#pragma once

#include "TarvikUI/Publishing/ReviewFacts.hpp"

#include <string>
#include <vector>

// One thing App Review would likely object to, with the guideline it would name.
struct TarvikAppReviewFinding {
    enum class Severity { rejection, risk, unchecked };

    std::string id;
    std::string guideline;
    std::string heading;
    std::string letter;
    std::string fix;
    Severity severity = Severity::risk;
    friend bool operator==(const TarvikAppReviewFinding&, const TarvikAppReviewFinding&) = default;
};

// The rules that turn gathered facts into findings, and the findings into one verdict.
namespace TarvikReviewRehearsal {

std::vector<TarvikAppReviewFinding> run(const TarvikReviewFacts& facts);
std::string verdict(const std::vector<TarvikAppReviewFinding>& findings);

} // namespace TarvikReviewRehearsal
