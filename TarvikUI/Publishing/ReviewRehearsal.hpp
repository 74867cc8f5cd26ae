#pragma once

#include "TarvikUI/Publishing/ReviewFacts.hpp"

#include <string>
#include <vector>

namespace TarvikUI {

// One thing App Review would likely object to, with the guideline it would name.
struct TarvikReviewFinding {
    enum class Severity { rejection, risk, unchecked };

    std::string id;
    std::string guideline;
    std::string heading;
    std::string letter;
    std::string fix;
    Severity severity = Severity::risk;
    friend bool operator==(const TarvikReviewFinding&, const TarvikReviewFinding&) = default;
};

} // namespace TarvikUI

// The rules that turn gathered facts into findings, and the findings into one verdict.
namespace TarvikReviewRehearsal {

std::vector<TarvikUI::TarvikReviewFinding> run(const TarvikReviewFacts& facts);
std::string verdict(const std::vector<TarvikUI::TarvikReviewFinding>& findings);

} // namespace TarvikReviewRehearsal
