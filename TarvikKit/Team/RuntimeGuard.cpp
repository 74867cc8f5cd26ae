/*
 * Judges a tool request by running it through a fixed series of checks and returning the first
 * refusal met. A need for approval found on the way is only held back, and is reported once no
 * later check has refused. Request paths go through the supplied normaliser before they are
 * matched against path constraints, so different spellings of one path are judged alike. No state
 * is kept here between calls.
 */
#include "TarvikKit/Team/RuntimeGuard.hpp"

#include "TarvikKit/Brain/Constraint.hpp"
#include "TarvikKit/Team/Constitution.hpp"
#include "TarvikKit/Team/Glob.hpp"
#include "TarvikKit/Team/TeamAgent.hpp"
#include "TarvikPlatform/Text.hpp"

namespace {

using Decision = TarvikGuardDecision;

Decision refused(TarvikRefusal refusal)
{
    return {Decision::Refused{std::move(refusal)}};
}

// Walks the constraints in their given order and stops at the first hit, so a request that breaks
// several reports one. A constraint without a check has nothing to test and is passed over.
std::optional<TarvikRefusal> constraintViolation(const TarvikToolRequest& request,
                                                 const std::vector<TarvikConstraint>& constraints,
                                                 const TarvikRuntimeGuard::PathNormaliser& normalise)
{
    using Kind = TarvikConstraintCheck::Kind;
    const auto violation = [](const TarvikConstraint& constraint, const std::string& matched) {
        return TarvikRefusal{TarvikRefusal::ProjectConstraint{constraint.id, constraint.statement, matched}};
    };
    for (const TarvikConstraint& constraint : constraints) {
        if (!constraint.check)
            continue;
        switch (constraint.check->kind) {
        case Kind::forbidPath:
            for (const std::string& path : request.paths) {
                const std::optional<std::string> normalised = normalise(path);
                // The order matters: the test for a missing normalised form must come first, or
                // the empty optional would be dereferenced.
                if (!normalised || TarvikGlob::coversPathOrFolder(*normalised, constraint.check->value))
                    return violation(constraint, path);
            }
            break;
        // Both names are lowercased and must match whole: a ban on "LibFoo" catches "libfoo" but
        // not "libfoo-extra".
        case Kind::forbidDependency: {
            const std::string name = tarvik::text::lowercased(constraint.check->value);
            for (const std::string& dependency : request.dependencies)
                if (tarvik::text::lowercased(dependency) == name)
                    return violation(constraint, dependency);
            break;
        }
        // A request carries no symbols, so there is nothing to compare here.
        case Kind::forbidSymbol: break;
        }
    }
    return std::nullopt;
}

} // namespace

// Folds the path with a stack of parts: "src/./a//../b.txt" pushes "src" and "a", pops "a" at
// "..", pushes "b.txt" and yields "src/b.txt".
std::optional<std::string> TarvikRuntimeGuard::lexicalPath(std::string_view path)
{
    // An embedded NUL is rejected because C file functions stop reading there and would see a
    // shorter path than the one judged.
    if (path.empty() || path.starts_with('/') || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    // These views point into `path`, so they must not outlive the call; the result is built as its
    // own string.
    std::vector<std::string_view> parts;
    for (const std::string_view part : tarvik::text::splitDroppingEmpty(path, '/')) {
        if (part == ".")
            continue;
        if (part == "..") {
            // Checked at each step, not at the end: "a/../../a" yields none although later parts
            // lead down again.
            if (parts.empty())
                return std::nullopt; // climbs out of the project
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    // A path that folds to the project root itself, such as "." or "a/..", has no parts left and
    // yields none.
    if (parts.empty())
        return std::nullopt;
    std::string normalised;
    for (const std::string_view part : parts) {
        if (!normalised.empty())
            normalised += '/';
        normalised += part;
    }
    return normalised;
}

TarvikGuardDecision TarvikRuntimeGuard::decide(const TarvikToolRequest& request, const TarvikAgent& agent,
                                               const TarvikConstitution& constitution,
                                               const std::vector<TarvikConstraint>& projectConstraints,
                                               const std::set<TarvikAgentRole>& reviewers,
                                               const PathNormaliser& normalise)
{
    const TarvikCapability capability = request.capability;
    if (agent.safety.verdict() == TarvikSafetyVerdict::blocked)
        return refused({TarvikRefusal::SafetyBlocked{agent.id()}});
    if (isUnownable(capability))
        return refused({TarvikRefusal::Unownable{capability}});
    const TarvikPermission permission = agent.grant.permission(capability);
    if (permission == TarvikPermission::denied)
        return refused({TarvikRefusal::NotGranted{capability}});

    using Rule = TarvikArticleRule;
    // Holds the first reason for approval while the loop goes on, since a later article may still
    // forbid the capability outright.
    std::optional<TarvikApprovalReason> pending;
    for (const TarvikArticle& article : constitution.articles) {
        if (!article.rule)
            continue;
        const auto* forbid = std::get_if<Rule::Forbid>(&article.rule->value);
        if (forbid && forbid->capability == capability)
            return refused({TarvikRefusal::Constitution{article.id}});
        // Skips only the approval rules. The forbid test stands above this line so that it runs
        // for each article with a rule, even when a reason is already held.
        if (pending)
            continue;
        // A review rule asks for approval only while its role is absent from `reviewers`; with
        // that role present the article adds nothing.
        if (const auto* approval = std::get_if<Rule::RequireApproval>(&article.rule->value);
            approval && approval->capability == capability)
            pending = TarvikApprovalReason{TarvikApprovalReason::Constitution{article.id}};
        else if (const auto* review = std::get_if<Rule::RequireReview>(&article.rule->value);
                 review && review->capability == capability && !reviewers.contains(review->role))
            pending = TarvikApprovalReason{TarvikApprovalReason::ReviewRequired{review->role, article.id}};
    }

    // Runs before the held reason is returned, so that a person is not asked to approve something
    // a project constraint refuses.
    if (auto violation = constraintViolation(request, projectConstraints, normalise))
        return refused(std::move(*violation));
    if (pending)
        return {Decision::NeedsApproval{std::move(*pending)}};
    // Comes last, so when an article and the grant both call for approval, the article is the
    // reason given.
    if (permission == TarvikPermission::approval)
        return {Decision::NeedsApproval{{TarvikApprovalReason::GrantRequiresIt{capability}}}};
    return {Decision::Allowed{}};
}
