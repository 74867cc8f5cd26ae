/*
 * Exercises the connector model from static manifests up to the decision to act or ask. A
 * requirement is weighed against the account held and the project link to give a gap; the approval
 * engine then combines that gap with the risk of the scopes and the policy's threshold, and
 * answers with either Proceed or an Ask that carries a request. Later tests pin the JSON form of
 * these records, including which key a failed read names, and the equality and hashing that hashed
 * containers rely on. The helpers build records for the "github" connector by default, so a test
 * states just what differs.
 */
#include "TarvikKit/Connectors/ApprovalEngine.hpp"
#include "TarvikKit/Connectors/ConnectorCall.hpp"
#include "TarvikKit/KitTesting.hpp"

#include <unordered_set>

namespace {

using enum TarvikConnectorRisk;
using Status = TarvikConnectorAccount::Status;
using Gap = TarvikConnectorGap;
namespace Catalogue = TarvikConnectorCatalogue;

TarvikConnectorAccount account(Status status, std::set<std::string> granted)
{
    return {"github", status, std::move(granted), std::nullopt, std::nullopt};
}

TarvikConnectorRequirement needs(std::set<std::string> scopes, bool link = false, std::string connector = "github")
{
    return {std::move(connector), std::move(scopes), link};
}

// Filled during static initialisation, before any test runs, so Catalogue::github() must be usable
// that early and must not lean on a namespace-scope object of another source file that may not be
// constructed yet.
const std::set<std::string> everyGitHubScope = [] {
    std::set<std::string> ids;
    for (const auto& scope : Catalogue::github().scopes)
        ids.insert(scope.id);
    return ids;
}();

} // namespace

TEST(ConnectorCatalogue, LooksManifestsAndScopesUpByExactId)
{
    ASSERT_EQ(Catalogue::all().size(), 4u);
    EXPECT_EQ(Catalogue::all().front(), Catalogue::github());
    // Compares addresses, not values: the lookup has to return a pointer into the same storage
    // that all() exposes. It also fixes vercel as the second entry.
    EXPECT_EQ(Catalogue::manifest("vercel"), &Catalogue::all()[1]);
    for (const char* missing : {"Vercel", "", "linear", "GitHub"})
        EXPECT_EQ(Catalogue::manifest(missing), nullptr) << missing;

    const auto* branch = Catalogue::github().scope("branches.create");
    ASSERT_TRUE(branch);
    EXPECT_TRUE(branch->isWrite);
    EXPECT_EQ(branch->risk, low);
    // A scope id has to match in full; "contents" is merely the front part of ids such as
    // "contents.read" and finds nothing.
    EXPECT_EQ(Catalogue::github().scope("contents"), nullptr);
    EXPECT_EQ(Catalogue::googleWorkspace().bundles,
              (std::vector<std::string>{"Gmail", "Calendar", "Drive", "Docs", "Sheets", "Meet"}));
    EXPECT_EQ(Catalogue::googleWorkspace().scope("gmail.send")->risk, high);
}

TEST(ConnectorCatalogue, RisksOrderAndDispose)
{
    EXPECT_LT(medium, high);
    EXPECT_EQ(std::max({low, critical, medium}), critical);
    const std::pair<TarvikConnectorRisk, TarvikAutonomyDisposition> defaults[] = {
        {low, TarvikAutonomyDisposition::automatic},
        {medium, TarvikAutonomyDisposition::policy},
        {high, TarvikAutonomyDisposition::approval},
        {critical, TarvikAutonomyDisposition::approval}};
    for (const auto& [risk, disposition] : defaults)
        EXPECT_EQ(tarvik::connectorRisk::defaultDisposition(risk), disposition);

    // Rows are risks, columns the policy's threshold from low to critical; true means it goes ahead.
    const bool proceeds[4][4] = {{true, true, true, true},
                                 {false, true, true, true},
                                 {false, false, false, false},
                                 {false, false, false, false}};
    // The enumerators index the table directly, so their values must run from 0 for low to 3 for
    // critical. Medium under a low threshold reads proceeds[1][0], false, and expects approval;
    // medium under medium reads proceeds[1][1], true, and expects automatic. A high risk under a
    // critical threshold reads proceeds[2][3], still false, because raising the threshold never
    // releases the last two rows.
    for (const auto risk : tarvik::connectorRisk::allCases)
        for (const auto threshold : tarvik::connectorRisk::allCases) {
            const auto got = TarvikAutonomyPolicy{threshold}.disposition(risk);
            EXPECT_EQ(got, proceeds[static_cast<int>(risk)][static_cast<int>(threshold)]
                               ? TarvikAutonomyDisposition::automatic
                               : TarvikAutonomyDisposition::approval)
                << static_cast<int>(risk) << " under " << static_cast<int>(threshold);
        }
}

TEST(ConnectorGap, NamesTheFirstThingMissing)
{
    const TarvikConnectorProjectLink unlinked{"github", std::nullopt, "a label only"};
    const TarvikConnectorProjectLink linkedEmpty{"github", "", std::nullopt};
    // The rows vary one obstacle at a time. The revoked account holds every scope and is still
    // reported as not connected, so status is judged before scopes. For the missing scope,
    // {contents.read, contents.write} less the granted {contents.read, issues.read} leaves
    // {contents.write}: the surplus grant is ignored and the scope already held is not named. A
    // link counts by the presence of its resource id, so a label alone does not link a project
    // while an empty id does.
    const struct {
        const char* name;
        TarvikConnectorRequirement requirement;
        std::optional<TarvikConnectorAccount> account;
        std::optional<TarvikConnectorProjectLink> link;
        Gap expected;
    } cases[] = {
        {"no account", needs({}), std::nullopt, std::nullopt, {Gap::NotConnected{"github"}}},
        {"revoked with every scope",
         needs({"contents.read"}),
         account(Status::revoked, everyGitHubScope),
         std::nullopt,
         {Gap::NotConnected{"github"}}},
        {"needs reauth", needs({}), account(Status::needsReauth, {}), std::nullopt, {Gap::NotConnected{"github"}}},
        {"one scope missing",
         needs({"contents.read", "contents.write"}),
         account(Status::connected, {"contents.read", "issues.read"}),
         std::nullopt,
         {Gap::MissingScopes{"github", {"contents.write"}}}},
        {"link without resource",
         needs({}, true),
         account(Status::connected, {}),
         unlinked,
         {Gap::ProjectNotLinked{"github"}}},
        {"no link at all",
         needs({}, true),
         account(Status::connected, {}),
         std::nullopt,
         {Gap::ProjectNotLinked{"github"}}},
        {"an empty resource id is linked", needs({}, true), account(Status::connected, {}), linkedEmpty, {Gap::None{}}},
        {"no link needed",
         needs({"contents.read"}),
         account(Status::connected, {"contents.read"}),
         unlinked,
         {Gap::None{}}},
        {"ids are not compared",
         needs({"contents.read"}),
         TarvikConnectorAccount{"vercel", Status::connected, {"contents.read"}, std::nullopt, std::nullopt},
         std::nullopt,
         {Gap::None{}}},
    };
    for (const auto& c : cases) {
        const Gap gap = Gap::assess(c.requirement, c.account, c.link);
        EXPECT_EQ(gap, c.expected) << c.name;
        // Keeps needsPerson() in step with the gap's kind: None is the single outcome that needs
        // nobody.
        EXPECT_EQ(gap.needsPerson(), !std::holds_alternative<Gap::None>(c.expected.value)) << c.name;
    }
}

TEST(ApprovalEngine, AsksForGapsAndForWhatThePolicyDoesNotAllow)
{
    // Holding the clock here lets the request's time be compared exactly with clock.now(), and
    // keeps it from explaining a difference between two requests.
    tarvik::ManualClock clock(tarvik::Date{1000});
    const auto mission = kit::uuid(7);
    const auto evaluate = [&](const TarvikConnectorRequirement& requirement,
                              const std::optional<TarvikConnectorAccount>& held,
                              const std::optional<TarvikConnectorProjectLink>& link, TarvikAutonomyPolicy policy,
                              const TarvikConnectorManifest& manifest = Catalogue::github()) {
        return TarvikApprovalEngine::evaluate(requirement, held, link, manifest, policy, mission, "Ship it", clock);
    };
    // Returns a copy, because the verdicts passed in are temporaries that die at the end of the
    // calling expression. When the verdict is not an Ask, the failure is recorded and a blank
    // request is handed back, so the later checks still run without following a null pointer.
    const auto asked = [](const TarvikApprovalEngine::Verdict& verdict) {
        const auto* ask = std::get_if<TarvikApprovalEngine::Ask>(&verdict);
        EXPECT_TRUE(ask);
        return ask ? ask->request : TarvikApprovalRequest{};
    };
    using tarvik::Uuid;
    const auto proceed = TarvikApprovalEngine::Verdict{TarvikApprovalEngine::Proceed{}};

    // With the scope granted and no link required there is no gap, so only risk decides;
    // contents.read is low and passes even the readOnly policy.
    EXPECT_EQ(evaluate(needs({"contents.read"}), account(Status::connected, {"contents.read"}), std::nullopt,
                       TarvikAutonomyPolicy::readOnly),
              proceed);

    // A request takes the highest risk among its scopes: low for contents.read and medium for
    // contents.write give medium. That is above what readOnly lets through, so a person is asked,
    // while the same call with a medium threshold further down proceeds.
    const auto bothGranted = account(Status::connected, {"contents.read", "contents.write"});
    const auto writing = asked(evaluate(needs({"contents.read", "contents.write"}), bothGranted, std::nullopt,
                                        TarvikAutonomyPolicy::readOnly));
    EXPECT_EQ(writing.willBeAbleTo, (std::vector<std::string>{"Read files and history", "Change files"}));
    EXPECT_TRUE(writing.willNotBeAbleTo.empty());
    EXPECT_EQ(writing.risk, medium);
    EXPECT_EQ(writing.ifDeclined, "This step is skipped; the rest of the mission continues where it can.");
    EXPECT_EQ(writing.missionID, mission);
    EXPECT_EQ(writing.at, clock.now());
    EXPECT_EQ(writing.connectorID, "github");
    EXPECT_EQ(evaluate(needs({"contents.read", "contents.write"}), bothGranted, std::nullopt, {medium}), proceed);

    // The scope is granted and the threshold is the highest there is, so neither a gap nor the
    // policy's limit explains the question; the high risk alone does.
    const auto merging = asked(evaluate(needs({"pull_requests.merge"}),
                                        account(Status::connected, {"pull_requests.merge"}), std::nullopt, {critical}));
    EXPECT_EQ(merging.risk, high) << "high risk is put to a person whatever the threshold";

    // A critical threshold would let a low risk through, which leaves the missing account as the
    // sole reason to ask. The wording for a refusal changes with that reason: here the mission
    // cannot continue, whereas declining the risky write above skips one step.
    const auto unconnected = asked(evaluate(needs({"contents.read"}), std::nullopt, std::nullopt, {critical}));
    EXPECT_EQ(unconnected.willBeAbleTo, (std::vector<std::string>{"Read files and history"}));
    EXPECT_EQ(unconnected.willNotBeAbleTo,
              (std::vector<std::string>{"Merge a pull request", "Change repository settings", "Delete a repository"}));
    EXPECT_EQ(unconnected.risk, low) << "a gap is asked about even for low risk";
    EXPECT_EQ(unconnected.ifDeclined, "This mission cannot continue without GitHub access.");

    const auto partly = asked(evaluate(needs({"contents.read", "issues.read"}),
                                       account(Status::connected, {"contents.read"}), std::nullopt, {critical}));
    EXPECT_EQ(partly.willBeAbleTo, (std::vector<std::string>{"Read files and history", "Read issues"}))
        << "the whole requirement is listed, not only what is missing";

    // Account and scope are in order and only the project link is absent, so the refusal text asks
    // for a resource. No link was passed, hence there is no label to show.
    const auto vercelScopes = std::set<std::string>{"projects.read"};
    const auto unlinked = asked(
        evaluate(needs(vercelScopes, true, "vercel"),
                 TarvikConnectorAccount{"vercel", Status::connected, vercelScopes, std::nullopt, std::nullopt},
                 std::nullopt, {critical}, Catalogue::vercel()));
    EXPECT_EQ(unlinked.ifDeclined, "ViruviRedaro will ask which Vercel resource this project means, or stop.");
    EXPECT_EQ(unlinked.resourceLabel, std::nullopt);

    // The account grants the invented scope, so no gap arises, and the manifest lookup finds no
    // risk to add. The call therefore stays within the readOnly threshold.
    EXPECT_EQ(evaluate(needs({"made.up"}), account(Status::connected, {"made.up"}), std::nullopt,
                       TarvikAutonomyPolicy::readOnly),
              proceed)
        << "scopes the manifest does not have weigh nothing";

    // Without a gap there is nothing to ask, and forGap returns an empty optional instead of a
    // request with blank reasons.
    EXPECT_FALSE(TarvikApprovalRequest::forGap({Gap::None{}}, needs({"contents.read"}), Catalogue::github(), mission,
                                               "Ship it", std::nullopt, clock));
    // The arguments equal those behind unconnected and the test has not moved the clock, so the
    // two can differ only in something made afresh for each request, such as its own id.
    const auto again = asked(evaluate(needs({"contents.read"}), std::nullopt, std::nullopt, {critical}));
    EXPECT_NE(again, unconnected) << "every request is new";
}

TEST(ConnectorModelJson, ReadsStrictlyAndRoundTrips)
{
    EXPECT_EQ(kit::roundTrip(Catalogue::googleWorkspace()), Catalogue::googleWorkspace());
    const TarvikConnectorAccount full{"github", Status::needsReauth, {"b", "a"}, tarvik::Date{12}, "ada"};
    EXPECT_EQ(kit::roundTrip(full), full);
    const TarvikConnectorAccount bare{"github", Status::connected, {}, std::nullopt, std::nullopt};
    // An absent optional is left out of the JSON altogether, not written as null. Reading is more
    // lenient: the next check accepts an explicit null for connectedAt and also a missing
    // connectedBy.
    EXPECT_FALSE(kit::write(bare).contains("connectedBy"));
    EXPECT_FALSE(kit::write(bare).contains("connectedAt"));
    EXPECT_EQ(kit::read<TarvikConnectorAccount>(
                  R"({"connectorID":"github","status":"connected","grantedScopeIDs":[],"connectedAt":null})"),
              bare);
    const TarvikConnectorProjectLink link{"vercel", "prj_1", std::nullopt};
    EXPECT_EQ(kit::roundTrip(link), link);
    // Scopes are held in a set, so the order in which they are given does not affect equality
    // after the round trip.
    EXPECT_EQ(kit::roundTrip(needs({"x", "y"}, true)), needs({"y", "x"}, true));
    EXPECT_EQ(kit::roundTrip(TarvikAutonomyPolicy{high}), TarvikAutonomyPolicy{high});
    const TarvikApprovalRequest request{kit::uuid(1), std::nullopt, tarvik::Date{5}, "github", std::nullopt, "m",
                                        {"a"},        {},           critical,        "no"};
    EXPECT_EQ(kit::roundTrip(request), request);
    // Risk is stored as its number, critical being 3. Changing the order of the enumerators would
    // therefore change the meaning of JSON already written.
    EXPECT_EQ(kit::write(request)["risk"], 3);
    EXPECT_EQ(kit::roundTrip(TarvikApprovalDecision::expired), TarvikApprovalDecision::expired);

    // Each row pairs bad input with the key the failure must name. Risk accepts neither a number
    // past 3 nor the name "low", and a missing isWrite is reported under its own key instead of
    // defaulting to false.
    const std::pair<const char*, const char*> badScopes[] = {
        {R"({"id":"a","summary":"s","risk":4,"isWrite":true})", "risk"},
        {R"({"id":"a","summary":"s","risk":"low","isWrite":true})", "risk"},
        {R"({"id":"a","summary":"s","risk":0})", "isWrite"}};
    for (const auto& [bad, at] : badScopes)
        EXPECT_EQ(kit::readFailure<TarvikConnectorScope>(bad).path, at) << bad;
    const std::pair<const char*, const char*> badAccounts[] = {
        {R"({"connectorID":"github","status":"disconnected","grantedScopeIDs":[]})", "status"},
        {R"({"connectorID":"github","status":"connected"})", "grantedScopeIDs"}};
    for (const auto& [bad, at] : badAccounts)
        EXPECT_EQ(kit::readFailure<TarvikConnectorAccount>(bad).path, at) << bad;
    // The text is a valid JSON string, so parsing succeeds and the failure has to come from
    // matching it to a decision.
    EXPECT_EQ(kit::readFailure<TarvikApprovalDecision>(R"("maybe")").kind,
              tarvik::json::DecodeError::Kind::dataCorrupted);
    // The threshold has no default on reading: an empty object fails instead of yielding some
    // policy nobody chose.
    EXPECT_EQ(kit::readFailure<TarvikAutonomyPolicy>("{}").path, "autoUpTo");
}

TEST(ConnectorModelValues, EqualValuesHashAlikeAndAbsentDiffersFromEmpty)
{
    // A call with no body and a call with an empty body are different requests, so the optional
    // must not be folded into an empty string. The results compared below keep the same
    // distinction for their last field.
    const TarvikConnectorCall none{"/v1/x", "POST", std::nullopt};
    const TarvikConnectorCall empty{"/v1/x", "POST", ""};
    EXPECT_NE(none, empty);
    EXPECT_EQ(empty, (TarvikConnectorCall{"/v1/x", "POST", ""}));
    // Hashing a separate copy shows that the hash depends on the contents and not on where the
    // object or its strings live.
    EXPECT_EQ(std::hash<TarvikConnectorCall>{}(empty), std::hash<TarvikConnectorCall>{}(TarvikConnectorCall(empty)));
    EXPECT_NE((TarvikConnectorCallResult{false, "", std::nullopt}), (TarvikConnectorCallResult{false, "", ""}));

    // NotConnected and ProjectNotLinked carry the same "a" on purpose: equality has to consider
    // which alternative is held, or the set would shrink to three.
    std::unordered_set<TarvikConnectorGap> gaps{
        {Gap::NotConnected{"a"}}, {Gap::ProjectNotLinked{"a"}}, {Gap::MissingScopes{"a", {"x"}}}, {Gap::None{}}};
    EXPECT_EQ(gaps.size(), 4u);
    EXPECT_TRUE(gaps.contains({Gap::MissingScopes{"a", {"x"}}}));
    // Finding slack's manifest again needs its hash and its equality to agree across the nested
    // scopes and bundles, since the set holds copies.
    std::unordered_set<TarvikConnectorManifest> manifests(Catalogue::all().begin(), Catalogue::all().end());
    EXPECT_TRUE(manifests.contains(Catalogue::slack()));
}
