#pragma once

#include "TarvikKit/Brain/Constraint.hpp"

#include <string>
#include <vector>

struct TarvikPlan;
struct TarvikImpact;

// One plan step entry that breaks a constraint's check.
struct TarvikConstraintViolation {
    TarvikConstraint constraint{};
    std::string stepID{};
    std::string matched{}; // as the step wrote it

    friend bool operator==(const TarvikConstraintViolation&, const TarvikConstraintViolation&) = default;
};

namespace TarvikConstraintChecker {

// One violation per match, by step, then constraint, then the entry's place. A step path is
// tested in its normal form and on every folder above it; a path that leaves the project, or
// cannot be read as a project path at all, breaks every path constraint.
std::vector<TarvikConstraintViolation> violations(const TarvikPlan& plan,
                                                  const std::vector<TarvikConstraint>& constraints);
// The constraints stated only in words, which no check can cover.
std::vector<TarvikConstraint> inScope(const std::vector<TarvikConstraint>& constraints, const TarvikImpact& impact);

} // namespace TarvikConstraintChecker
