/*
 * Builds small brains in memory, runs them through TarvikIntegrityEngine and compares the answers
 * with hand-written ones. A principle's wording selects words that pull against it: read looks for
 * them in component names, summaries and decision titles, and check looks for them in a proposal.
 * What read finds becomes a drift with a level, and a principle nothing pulls against goes to the
 * held list. The vectors are compared whole, so the order of drifts, of their entries and of held
 * principles is part of what is tested.
 */
#include "TarvikKit/SystemModel/IntegrityEngine.hpp"

#include <gtest/gtest.h>

namespace integrity_engine_tests {

using Level = TarvikDrift::Level;

TarvikComponent integrityComponent(std::string name, std::string summary = "")
{
    // The id is copied before name is moved from, because braced initialisers are evaluated in
    // order; id and name therefore hold the same text.
    return {.id = name, .name = std::move(name), .summary = std::move(summary)};
}

// Runs one table of brains through read. The level follows the number of entries listed: rows with
// one or two expect low, three or four medium, and six high.
TEST(IntegrityEngineTest, ReadsEachPrincipleAgainstTheWholeBrain)
{
    // Matching ignores case and works on parts of words: "Already done" contains "read", so
    // "deleter" and "Editor" pull against it. Entries come out in byte order, which puts "Writer"
    // before "audit".
    const struct {
        const char* name;
        std::vector<std::string> rules;
        // A non-goal is reported with "not " in front, yet its own words still select what pulls
        // against it: "cloud hosting while local" contains "local", so Remote backup is listed.
        std::vector<std::string> nonGoals;
        std::vector<TarvikComponent> components;
        // When only a decision title matches, the matching words are listed instead of the title,
        // sorted: "Sync nightly through a queue" gives queue, then sync.
        std::vector<std::string> decisionTitles;
        std::vector<TarvikDrift> drifts;
        std::vector<std::string> held;
    } cases[] = {
        {"no principles, whatever the components", {}, {}, {integrityComponent("Public API")}, {}, {}, {}},
        {"a component pulls against private",
         {"Keep data private"},
         {},
         {integrityComponent("Public API"), integrityComponent("Ledger")},
         {},
         {{"Keep data private", "Keep data private", {"Public API"}, Level::low}},
         {}},
        {"one component hit by two words is listed once",
         {"private"},
         {},
         {integrityComponent("Shared cache", "an open door")},
         {},
         {{"private", "private", {"Shared cache"}, Level::low}},
         {}},
        {"a word only a decision title holds is listed itself",
         {"fast and offline"},
         {},
         {integrityComponent("Ledger")},
         {"Sync nightly through a queue"},
         {{"fast and offline", "fast and offline", {"queue", "sync"}, Level::low}},
         {}},
        {"a non-goal is a principle with not in front, held without keywords",
         {},
         {"a social network", "cloud hosting while local"},
         {integrityComponent("Remote backup")},
         {},
         {{"not cloud hosting while local", "not cloud hosting while local", {"Remote backup"}, Level::low}},
         {"not a social network"}},
        {"simple and minimal test advanced twice, each component once",
         {"simple, minimal"},
         {},
         {integrityComponent("Advanced search"), integrityComponent("Complex rules"),
          integrityComponent("Configurable feed")},
         {},
         {{"simple, minimal",
           "simple, minimal",
           {"Advanced search", "Complex rules", "Configurable feed"},
           Level::medium}},
         {}},
        {"read hides inside already; capitals sort first",
         {"Already done"},
         {},
         {integrityComponent("Editor"), integrityComponent("deleter"), integrityComponent("Writer"),
          integrityComponent("audit", "can edit"), integrityComponent("Viewer")},
         {},
         {{"Already done", "Already done", {"Editor", "Writer", "audit", "deleter"}, Level::medium}},
         {}},
        {"six entries are high",
         {"free"},
         {},
         {integrityComponent("Paid plans"), integrityComponent("Billing"), integrityComponent("Premium"),
          integrityComponent("Paid two"), integrityComponent("Subscription"), integrityComponent("Paid three")},
         {},
         {{"free",
           "free",
           {"Billing", "Paid plans", "Paid three", "Paid two", "Premium", "Subscription"},
           Level::high}},
         {}},
        {"drifts by level, equal levels in principle order; held sorted",
         {"zeta private", "local", "fast", "beta read"},
         {},
         {integrityComponent("Public"), integrityComponent("Cloud"), integrityComponent("Remote"),
          integrityComponent("Hosted")},
         {},
         {{"local", "local", {"Cloud", "Hosted", "Remote"}, Level::medium},
          {"zeta private", "zeta private", {"Public"}, Level::low}},
         {"beta read", "fast"}},
    };
    // Each row gets a new brain, so nothing carries over from the row before.
    for (const auto& each : cases) {
        TarvikBrain brain;
        brain.dna.rules = each.rules;
        brain.intent.nonGoals = each.nonGoals;
        brain.components = each.components;
        // The decisions are stored as reverted, and the row with the sync title still expects a
        // drift, so a reverted decision counts as well.
        for (const std::string& title : each.decisionTitles)
            brain.decisions.push_back({.id = "d", .title = title, .status = TarvikDecisionStatus::reverted});
        const TarvikIntegrityReport report = TarvikIntegrityEngine::read(brain);
        EXPECT_EQ(report.drifts, each.drifts) << each.name;
        EXPECT_EQ(report.held, each.held) << each.name;
    }
}

// Takes the report apart from the engine: worst is computed from the drifts given by hand, and the
// held list has no say in it.
TEST(IntegrityEngineTest, TheWorstLevelIsNoneExactlyWithoutDrifts)
{
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ((TarvikIntegrityReport{{}, {"held"}}.worst()), std::nullopt);
    // The high drift stands between two low ones, so returning the first or the last level would
    // fail.
    const TarvikIntegrityReport mixed{
        {{"a", "a", {"x"}, Level::low}, {"b", "b", {"x"}, Level::high}, {"c", "c", {"x"}, Level::low}}, {}};
    EXPECT_EQ(mixed.worst(), Level::high);
    // The levels compare by their order of severity, so reordering the enumerators could change
    // which drift counts as worst.
    EXPECT_LT(Level::none, Level::low);
    EXPECT_LT(Level::medium, Level::high);
    // Raw names are matched with their case: a capital H gives no level.
    EXPECT_EQ(tarvik::enumFromRawName<Level>("High"), std::nullopt);
}

// A proposal is judged with other levels than a whole brain: one matching word is already medium
// here, while one entry in read is low, and three words are still medium.
TEST(IntegrityEngineTest, ChecksAProposalAgainstTheRulesOnly)
{
    TarvikBrain brain;
    brain.dna.rules = {"Everything stays private", "Stay simple"};
    // Both the non-goal and the component contain "public", which would show up in the results if
    // check looked beyond the rules.
    brain.intent.nonGoals = {"public pages"};
    brain.components = {integrityComponent("Public API")};
    const struct {
        const char* proposal;
        std::vector<TarvikDrift> drifts;
    } cases[] = {
        {"Add a public share link",
         {{"Everything stays private", "Everything stays private", {"public"}, Level::medium}}},
        {"Rename the settings screen", {}},
        {"An open, public and advanced complex power tool",
         {{"Everything stays private", "Everything stays private", {"open", "public"}, Level::medium},
          {"Stay simple", "Stay simple", {"advanced", "complex", "power"}, Level::medium}}},
    };
    // The expected entries are the words found in the proposal, not component names, and one
    // proposal can drift from two rules at once.
    for (const auto& each : cases)
        EXPECT_EQ(TarvikIntegrityEngine::check(each.proposal, brain), each.drifts) << each.proposal;
    // Without rules there is nothing to pull against, so even "public" gives an empty list.
    EXPECT_TRUE(TarvikIntegrityEngine::check("public", TarvikBrain{}).empty());
}

} // namespace integrity_engine_tests
