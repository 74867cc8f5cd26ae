/*
 * Tests a plan against the constraints that carry a machine-readable check and hands back each
 * breach as data, without stopping at the first. Every step meets every constraint, and the
 * check's kind decides which of the step's lists is read: paths, added symbols or added
 * dependencies. A constraint without a check is skipped there and picked up by the second function
 * instead, so the two split the constraints between them.
 */
#include "TarvikKit/Team/ConstraintChecker.hpp"

#include "TarvikKit/Brain/Plan.hpp"
#include "TarvikKit/Team/Glob.hpp"
#include "TarvikKit/Team/RuntimeGuard.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace TarvikConstraintChecker {

std::vector<TarvikConstraintViolation> violations(const TarvikPlan& plan,
                                                  const std::vector<TarvikConstraint>& constraints)
{
    using Kind = TarvikConstraintCheck::Kind;
    std::vector<TarvikConstraintViolation> found;
    for (const TarvikPlanStep& step : plan.steps) {
        for (const TarvikConstraint& constraint : constraints) {
            if (!constraint.check)
                continue;
            const std::string& forbidden = constraint.check->value;
            const auto add = [&](const std::string& matched) { found.push_back({constraint, step.id, matched}); };
            switch (constraint.check->kind) {
            case Kind::forbidPath:
                // A plan is outside text: "./lib/a.txt" and "lib/x/../a.txt" name the file the
                // pattern forbids, and a path that climbs out of the project is never allowed.
                for (const std::string& path : step.paths) {
                    // With "lib" forbidden, the normal form "lib/a.txt" is caught at its folder
                    // "lib". The empty result must be tested first, since the other operand
                    // dereferences it.
                    const auto normal = TarvikRuntimeGuard::lexicalPath(path);
                    if (!normal || TarvikGlob::coversPathOrFolder(*normal, forbidden))
                        add(path);
                }
                break;
            case Kind::forbidSymbol:
                for (const std::string& symbol : step.addsSymbols)
                    if (symbol == forbidden)
                        add(symbol);
                break;
            case Kind::forbidDependency: {
                // Dependency names are compared without regard to case, while symbols above must
                // match exactly.
                const std::string name = tarvik::text::lowercased(forbidden);
                for (const std::string& dependency : step.addsDependencies)
                    if (tarvik::text::lowercased(dependency) == name)
                        add(dependency);
                break;
            }
            }
        }
    }
    return found;
}

std::vector<TarvikConstraint> inScope(const std::vector<TarvikConstraint>& constraints, const TarvikImpact&)
{
    std::vector<TarvikConstraint> stated;
    std::copy_if(constraints.begin(), constraints.end(), std::back_inserter(stated),
                 [](const TarvikConstraint& constraint) { return !constraint.check; });
    return stated;
}

} // namespace TarvikConstraintChecker
