/*
 * Pins the decision whether an agent may make a tool request: allowed, refused, or held for
 * approval. Several sources are weighed in turn, namely the agent's safety report, capabilities no
 * agent may own, its grant, the constitution's articles and the project's constraints. A refusal
 * from a later source beats an approval asked for by an earlier one, so the guard cannot stop at
 * the first reason to ask. Path constraints depend on a normaliser that the caller may replace,
 * and the last test shows the outcome changing with it.
 */
#include "TarvikKit/Brain/Constraint.hpp"
#include "TarvikKit/Team/Constitution.hpp"
#include "TarvikKit/Team/RuntimeGuard.hpp"
#include "TarvikKit/Team/TeamAgent.hpp"

#include <gtest/gtest.h>

namespace {

using C = TarvikCapability;
using P = TarvikPermission;
using Decision = TarvikGuardDecision;
using Refusal = TarvikRefusal;
using Reason = TarvikApprovalReason;
using Rule = TarvikArticleRule;
using Check = TarvikConstraintCheck;

// The id set here is the one that refusals must report. An empty safety report is the default, so
// tests about grants and articles are not stopped by safety.
TarvikAgent agentWith(TarvikAgentGrant::Entries grant, TarvikSafetyReport safety = {})
{
    TarvikAgentConfig config;
    config.identity.id = "agent-7";
    return {config, TarvikAgentGrant(std::move(grant)), std::move(safety), true};
}

// Names a different agent from the one agentWith builds, so a guard that looked the agent up by
// the request's name would give wrong answers in these tests.
TarvikToolRequest request(C capability, std::vector<std::string> paths = {}, std::vector<std::string> dependencies = {})
{
    return {"someone-else", capability, "does a thing", std::move(paths), std::move(dependencies)};
}

// One overload for each kind of refusal lets the tables name just the reason; the argument's type
// picks the overload, which wraps it in the nested variants.
Decision refused(Refusal::SafetyBlocked r)
{
    return {Decision::Refused{{r}}};
}
Decision refused(Refusal::Unownable r)
{
    return {Decision::Refused{{r}}};
}
Decision refused(Refusal::NotGranted r)
{
    return {Decision::Refused{{r}}};
}
Decision refused(Refusal::Constitution r)
{
    return {Decision::Refused{{r}}};
}
Decision refused(Refusal::ProjectConstraint r)
{
    return {Decision::Refused{{r}}};
}
Decision approval(Reason reason)
{
    return {Decision::NeedsApproval{std::move(reason)}};
}
const Decision allowed{Decision::Allowed{}};

TarvikConstraint forbidPath(std::string id, std::string pattern)
{
    return {id, TarvikConstraintGroup::security, "keep out of " + pattern, Check{Check::Kind::forbidPath, pattern}};
}

TarvikArticle article(std::string id, Rule rule)
{
    return {std::move(id), "text", std::move(rule)};
}

TEST(RuntimeGuard, SourcesAreWeighedInOrder)
{
    // writeFiles is denied outright and browseWeb is not listed at all; the table expects the same
    // NotGranted refusal for both.
    const TarvikAgent agent = agentWith({{C::readFiles, P::allowed},
                                         {C::deploy, P::allowed},
                                         {C::editBrain, P::allowed},
                                         {C::inviteAgents, P::approval},
                                         {C::runTests, P::approval},
                                         {C::writeFiles, P::denied}});
    const TarvikConstitution standard = TarvikConstitution::standard();
    // The forbid stands second on purpose. A guard that returned at the first matching article
    // would ask for approval instead of refusing.
    const TarvikConstitution approveThenForbid{
        {article("a", Rule{Rule::RequireApproval{C::deploy}}), article("b", Rule{Rule::Forbid{C::deploy}})}};
    const TarvikConstitution twoApprovals{
        {article("a", Rule{Rule::RequireApproval{C::deploy}}), article("b", Rule{Rule::RequireApproval{C::deploy}})}};
    // With the architect among the reviewers the first article is satisfied and must fall silent,
    // leaving article "b" to supply the reason.
    const TarvikConstitution reviewedThenApproval{
        {article("a", Rule{Rule::RequireReview{TarvikAgentRole::architect, C::deploy}}),
         article("b", Rule{Rule::RequireApproval{C::deploy}})}};
    const TarvikConstitution otherCapability{{article("a", Rule{Rule::Forbid{C::runTests}})}};
    const TarvikConstraint noLeftPad{"c-2", TarvikConstraintGroup::business, "No left-pad.",
                                     Check{Check::Kind::forbidDependency, "left-pad"}};
    const TarvikConstraint noSymbol{"c-3", TarvikConstraintGroup::platform, "No eval.",
                                    Check{Check::Kind::forbidSymbol, "eval"}};

    struct Case {
        std::string name;
        TarvikToolRequest request;
        TarvikConstitution constitution;
        std::vector<TarvikConstraint> constraints;
        std::set<TarvikAgentRole> reviewers;
        Decision decision;
    };
    // Rows vary one source at a time. accessSecrets and managePermissions are missing from the
    // grant too, so getting Unownable rather than NotGranted shows which check runs first.
    // inviteAgents needs approval by both grant and article 4, and the article's reason is the one
    // reported. In the dependency row article 1 would ask for approval of deploy, yet the
    // constraint refuses; the match ignores case and reports "Left-Pad" as the request spelled it.
    const std::vector<Case> cases{
        {"allowed outright", request(C::readFiles), {}, {}, {}, allowed},
        {"grant asks for approval", request(C::runTests), {}, {}, {}, approval({Reason::GrantRequiresIt{C::runTests}})},
        {"unownable before the grant",
         request(C::accessSecrets),
         {},
         {},
         {},
         refused(Refusal::Unownable{C::accessSecrets})},
        {"unownable before article 7",
         request(C::managePermissions),
         standard,
         {},
         {},
         refused(Refusal::Unownable{C::managePermissions})},
        {"denied", request(C::writeFiles), {}, {}, {}, refused(Refusal::NotGranted{C::writeFiles})},
        {"absent from the grant", request(C::browseWeb), {}, {}, {}, refused(Refusal::NotGranted{C::browseWeb})},
        {"article 1", request(C::deploy), standard, {}, {}, approval({Reason::Constitution{"1"}})},
        {"article 2 without the architect",
         request(C::editBrain),
         standard,
         {},
         {},
         approval({Reason::ReviewRequired{TarvikAgentRole::architect, "2"}})},
        {"article 2 with the architect", request(C::editBrain), standard, {}, {TarvikAgentRole::architect}, allowed},
        {"article 4 over the grant's reason",
         request(C::inviteAgents),
         standard,
         {},
         {},
         approval({Reason::Constitution{"4"}})},
        {"a later forbid still refuses",
         request(C::deploy),
         approveThenForbid,
         {},
         {},
         refused(Refusal::Constitution{"b"})},
        {"the first reason counts", request(C::deploy), twoApprovals, {}, {}, approval({Reason::Constitution{"a"}})},
        {"a satisfied review gives no reason",
         request(C::deploy),
         reviewedThenApproval,
         {},
         {TarvikAgentRole::architect},
         approval({Reason::Constitution{"b"}})},
        {"another capability's rule", request(C::readFiles), otherCapability, {}, {}, allowed},
        {"dependency in another case",
         request(C::deploy, {}, {"react", "Left-Pad"}),
         standard,
         {noSymbol, noLeftPad},
         {},
         refused(Refusal::ProjectConstraint{"c-2", "No left-pad.", "Left-Pad"})},
        {"symbols are not enforced", request(C::readFiles, {"eval.js"}, {"eval"}), {}, {noSymbol}, {}, allowed},
    };
    for (const Case& c : cases) {
        const Decision decision = TarvikRuntimeGuard::decide(c.request, agent, c.constitution, c.constraints,
                                                             c.reviewers);
        EXPECT_EQ(decision, c.decision) << c.name;
        // The expected variant drives both helper checks, so for a decision that needs approval
        // isAllowed and isRefused must both be false.
        EXPECT_EQ(decision.isAllowed(), std::holds_alternative<Decision::Allowed>(c.decision.value)) << c.name;
        EXPECT_EQ(decision.isRefused(), std::holds_alternative<Decision::Refused>(c.decision.value)) << c.name;
    }
}

TEST(RuntimeGuard, ExaminesTheAgentPassedNotTheOneTheRequestNames)
{
    // Hidden text gives a blocking verdict, while the prompt injection in the next report only
    // asks for review.
    const TarvikSafetyReport blocked{{{TarvikSafetyIssue::hiddenText, "written", "U+200B"}}};
    const TarvikSafetyReport review{{{TarvikSafetyIssue::promptInjection, "written", "q"}}};
    // The grant allows readFiles, so the refusal can come only from the safety report. It carries
    // "agent-7", not the "someone-else" in the request.
    EXPECT_EQ(
        TarvikRuntimeGuard::decide(request(C::readFiles), agentWith({{C::readFiles, P::allowed}}, blocked), {}, {}, {}),
        refused(Refusal::SafetyBlocked{"agent-7"}));
    // A report that merely asks for review does not stop the agent at run time.
    EXPECT_EQ(
        TarvikRuntimeGuard::decide(request(C::readFiles), agentWith({{C::readFiles, P::allowed}}, review), {}, {}, {}),
        allowed);
}

TEST(RuntimeGuard, ForbiddenPathsAreMatchedOnTheNormalisedPathAndItsFolders)
{
    const TarvikAgent agent = agentWith({{C::writeFiles, P::allowed}});
    // The order of the two matters for the expected ids: a path that cannot lie in the project is
    // charged to the first path constraint, here "c-1".
    const std::vector<TarvikConstraint> constraints{forbidPath("c-1", "secrets"), forbidPath("c-2", "**/keys.json")};
    // Each path is resolved before matching: in "src//..//secrets" the doubled slashes are skipped
    // and ".." cancels "src", which leaves "secrets". The folders above a path are matched as
    // well, so "config/keys.json/backup" is caught by its parent "config/keys.json". Matching goes
    // by whole segments, and therefore "secretsauce" is not "secrets".
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"src/app.cpp", std::nullopt},
        {"secrets", "c-1"},
        {"secrets/db/password.txt", "c-1"}, // a forbidden folder forbids what lies in it
        {"src/../secrets/x", "c-1"},
        {"./secrets", "c-1"},
        {"src//..//secrets", "c-1"},
        {"config/./keys.json", "c-2"},
        {"config/keys.json/backup", "c-2"},
        {"../outside.txt", "c-1"}, // cannot be a project path: forbidden
        {"/etc/passwd", "c-1"},
        {".", "c-1"},
        {"secretsauce/recipe", std::nullopt},
    };
    for (const auto& [path, constraint] : cases) {
        // A harmless path goes first, so the guard has to examine every path in the request and
        // not just the first.
        const Decision decision = TarvikRuntimeGuard::decide(request(C::writeFiles, {"ok.txt", path}), agent, {},
                                                             constraints, {});
        if (!constraint) {
            EXPECT_EQ(decision, allowed) << path;
            continue;
        }
        // std::get throws if the decision is not a refusal, which fails the test at once instead
        // of comparing a wrong alternative.
        const auto& refusal = std::get<Decision::Refused>(decision.value).refusal;
        const auto& violation = std::get<Refusal::ProjectConstraint>(refusal.value);
        EXPECT_EQ(violation.id, *constraint) << path;
        EXPECT_EQ(violation.matched, path) << "the path as the request gave it";
    }

    // The normaliser decides what a path is: one that follows links may place it elsewhere.
    const TarvikRuntimeGuard::PathNormaliser followsLink = [](std::string_view path) -> std::optional<std::string> {
        // Stands in for a link on disk: the name looks harmless but leads into the forbidden
        // folder.
        if (path == "docs/link")
            return "secrets/real";
        // Other paths still go through the lexical rules, so a replacement normaliser keeps their
        // treatment of "..", "." and absolute paths.
        return TarvikRuntimeGuard::lexicalPath(path);
    };
    EXPECT_TRUE(
        TarvikRuntimeGuard::decide(request(C::writeFiles, {"docs/link"}), agent, {}, constraints, {}, followsLink)
            .isRefused());
    // With no normaliser given the path is judged by its text alone, so the same request passes.
    EXPECT_TRUE(
        TarvikRuntimeGuard::decide(request(C::writeFiles, {"docs/link"}), agent, {}, constraints, {}).isAllowed());
}

} // namespace
