/*
 * Pins how project rules are compared, picked, turned into instructions and changed. A conflict is
 * found from the words of two rule texts and holds both rules with their shared words; `resolve`
 * then takes that conflict and a rule list and returns the new list. `relevant` filters and sorts
 * rules for the work at hand, and `instructions` renders a list as text. `rule` fills in the
 * fields a test does not care about, and `ids` reduces a list to what is needed to check its
 * order.
 */
#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Rules/RuleEngine.hpp"

#include "../KitTesting.hpp"

#include <limits>

namespace rule_engine_tests {

using Strings = std::vector<std::string>;
using Resolution = TarvikRuleConflict::Resolution;

// Name and source are made from the id, so an expected value can show which of two rules a field
// came from. The version starts at 1.
TarvikRule rule(std::string id, std::string text, TarvikRuleOrigin origin = TarvikRuleOrigin::project,
                TarvikRuleScope scope = TarvikRuleScope::everywhere(),
                TarvikEnforcement enforcement = TarvikEnforcement::soft)
{
    return {id, 1, "name " + id, std::move(text), std::move(scope), origin, enforcement, "source " + id};
}

Strings ids(const std::vector<TarvikRule>& rules)
{
    Strings result;
    for (const TarvikRule& r : rules)
        result.push_back(r.id);
    return result;
}

TEST(RuleEngine, ConflictNeedsExactlyOneProhibitionAndASharedSubject)
{
    // Empty evidence means that no conflict is expected. The shared words come out in sorted
    // order: in the first case "tabs" is the one word reported, and the "use" in both texts does
    // not count.
    const struct {
        const char* standing;
        const char* arriving;
        std::optional<Strings> evidence;
    } cases[] = {
        {"Never use tabs", "Use tabs for indentation", Strings{"tabs"}},
        {"Avoid global state", "Use global state for settings", Strings{"global", "state"}},
        {"Never push to main", "Do not push to main", std::nullopt},
        {"Push to main", "Merge into main", std::nullopt},
        // Only stop words and short words in common.
        {"Never do it on the go", "Do it on the go", std::nullopt},
        {"Avoid screen logs here", "Use the screen here", std::nullopt},
        // Markers are plain substrings: no word boundaries, and a closing "no" has no space after it.
        {"Nevertheless keep the docs", "Keep the docs short", Strings{"docs", "keep"}},
        {"Play the piano daily", "Play scales daily", Strings{"daily", "play"}},
        {"Play daily on the piano", "Play scales daily", std::nullopt},
        {"Say it, but say no", "Say yes", std::nullopt},
        // An apostrophe splits: "don't" leaves "don" and "t", and "don" is a subject word.
        {"Don't log tokens", "Log the tokens, don", Strings{"don", "log", "tokens"}},
        // Letters of any script, with their marks, are words; case folds.
        {"NEVER store Ünïcode names", "Store ünïcode names", Strings{"names", "store", "ünïcode"}},
    };
    for (const auto& c : cases) {
        const auto found = TarvikRuleEngine::conflict(rule("s", c.standing), rule("a", c.arriving));
        EXPECT_EQ(found ? std::optional(found->evidence) : std::nullopt, c.evidence) << c.standing;
        if (found) {
            // The first argument is kept as the standing rule and the second as the arriving one;
            // resolving depends on which is which.
            EXPECT_EQ(found->standing.id, "s");
            EXPECT_EQ(found->arriving.id, "a");
        }
    }
}

TEST(RuleEngine, SubjectWordsAreLongerThanTwoCharacters)
{
    // "x-ray" splits, so "x" is dropped and "ray" stays; 42 is too short while 420 counts.
    // "instead" is long enough but still left out, so length is not the sole test.
    EXPECT_EQ(TarvikRuleEngine::subject("Ab abc, x-ray 42 420 don't instead résumé"),
              (std::set<std::string>{"420", "abc", "don", "ray", "résumé"}));
    // Three characters that take more than three bytes, and two that take more.
    EXPECT_EQ(TarvikRuleEngine::subject("日本語 日本"), (std::set<std::string>{"日本語"}));
}

TEST(RuleEngine, ConflictsKeepTheStandingOrderAndMakeFreshIds)
{
    // Rule 2 shares no subject with the arriving rule and drops out. Rule 3 repeats "tabs" in
    // mixed case to check that it is reported once.
    const std::vector<TarvikRule> standing{rule("1", "Never use tabs"), rule("2", "Write tests"),
                                           rule("3", "Avoid tabs in YAML: tabs, everywhere TABS")};
    const auto found = TarvikRuleEngine::conflicts(rule("t", "Use tabs everywhere"), standing);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].standing.id, "1");
    EXPECT_EQ(found[1].standing.id, "3");
    EXPECT_EQ(found[1].evidence, (std::vector<std::string>{"everywhere", "tabs"})) << "each shared word once";
    EXPECT_NE(found[0].id, found[1].id);
    // The upper four bits of byte 6 in a UUID hold its version: a byte of 0x4a shifted by 4 gives
    // 4.
    for (const auto& conflict : found)
        EXPECT_EQ(conflict.id.bytes()[6] >> 4, 4) << "a random (version 4) id";
    EXPECT_TRUE(TarvikRuleEngine::conflicts(rule("t", "Use tabs"), {}).empty());
}

TEST(RuleEngine, RelevantRulesOrderByOriginThenBreadth)
{
    TarvikAgentDefinition engineer;
    // The capital letter matters: the scope below says "engineer", so the role has to match
    // whatever its case.
    engineer.role = "Engineer";
    using O = TarvikRuleOrigin;
    const auto files = TarvikRuleScope::files("*.md");
    const auto agents = TarvikRuleScope::agents({"engineer"});
    const auto task = TarvikRuleScope::task(kit::uuid(7));
    // The ids name origin and scope, and the input is out of order, so the expected lists show the
    // sorting. The "other" rules carry the system origin, so they would come near the front if the
    // filter let them through.
    const std::vector<TarvikRule> rules{
        rule("project-task", "", O::project, task),
        rule("project-files", "", O::project, files),
        rule("system-task", "", O::system, task),
        rule("project-agents", "", O::project, agents),
        rule("project-everywhere-1", "", O::project),
        rule("person", "", O::person),
        rule("project-everywhere-2", "", O::project),
        rule("other-task", "", O::system, TarvikRuleScope::task(kit::uuid(8))),
        rule("other-files", "", O::system, TarvikRuleScope::files("src/*.cpp")),
        rule("other-agents", "", O::system, TarvikRuleScope::agents({"qa"})),
    };
    // Origin weighs more than breadth: "system-task" leads although its scope is narrow. Within
    // the project the order is everywhere, agents, files, task, and the two "everywhere" rules
    // keep their input order. "*.md" also reaches a file inside a folder.
    EXPECT_EQ(ids(TarvikRuleEngine::relevant(rules, {"docs/intro.md"}, &engineer, kit::uuid(7))),
              (Strings{"system-task", "project-everywhere-1", "project-everywhere-2", "project-agents", "project-files",
                       "project-task", "person"}));
    // No files: every file rule applies; no agent and no task: none of theirs does.
    EXPECT_EQ(ids(TarvikRuleEngine::relevant(rules, {}, nullptr, std::nullopt)),
              (Strings{"other-files", "project-everywhere-1", "project-everywhere-2", "project-files", "person"}));
    EXPECT_TRUE(TarvikRuleEngine::relevant({}, {}, nullptr, std::nullopt).empty());
}

TEST(RuleEngine, InstructionsRenderHardThenSoft)
{
    using E = TarvikEnforcement;
    const auto hard = [](std::string text) {
        return rule("h", std::move(text), TarvikRuleOrigin::project, TarvikRuleScope::everywhere(), E::hard);
    };
    // Without soft rules there is no second instruction, not one with an empty list.
    EXPECT_EQ(
        TarvikRuleEngine::instructions({hard("Keep the public API stable")}),
        (std::vector<TarvikInstruction>{{"These are absolute. Do not depart from them:\n- Keep the public API stable",
                                         TarvikTrust::project, "rules"}}));
    // The hard rule stands second in the input but is rendered first, while the soft rules keep
    // their order. The spaces and line break after "Write tests" are trimmed.
    EXPECT_EQ(
        TarvikRuleEngine::instructions(
            {rule("a", "Prefer small commits"), hard("Never commit secrets"), rule("b", "Write tests  \n")}),
        (std::vector<TarvikInstruction>{
            {"These are absolute. Do not depart from them:\n- Never commit secrets", TarvikTrust::project, "rules"},
            {"How this project works. Depart from these only with a stated reason:\n- Prefer small commits\n- "
             "Write tests",
             TarvikTrust::project, "rules"}}));
    EXPECT_EQ(TarvikRuleEngine::instructions({rule("a", "Prefer small commits")}).size(), 1u);
    EXPECT_TRUE(TarvikRuleEngine::instructions({}).empty());
}

TEST(RuleEngine, ResolveThreeWays)
{
    // Origin, scope and enforcement all differ from the arriving rule, so the result of a change
    // shows which side each came from.
    TarvikRule standing = rule("tabs", "Never use tabs", TarvikRuleOrigin::architecture, TarvikRuleScope::files("*.py"),
                               TarvikEnforcement::hard);
    standing.version = 4;
    const TarvikRule arriving = rule("new", "Use tabs for indentation", TarvikRuleOrigin::person);
    const auto found = TarvikRuleEngine::conflict(standing, arriving);
    ASSERT_TRUE(found);
    // The standing rule is in the list twice to show what happens to duplicates.
    const std::vector<TarvikRule> list{standing, rule("other", "Write tests"), standing};

    EXPECT_EQ(TarvikRuleEngine::resolve(*found, Resolution::keepTheStandingRule, kit::uuid(1), list), list);

    // The arriving rule is added at the end, 3 + 1 = 4, and the standing copies stay.
    auto once = TarvikRuleEngine::resolve(*found, Resolution::onceForThisTask, kit::uuid(1), list);
    ASSERT_EQ(once.size(), 4u);
    TarvikRule expected = arriving;
    expected.origin = TarvikRuleOrigin::task;
    expected.scope = TarvikRuleScope::task(kit::uuid(1));
    EXPECT_EQ(once.back(), expected);
    // Without a task there is nothing to narrow the scope to, so the arriving scope stays; the
    // origin still becomes task.
    once = TarvikRuleEngine::resolve(*found, Resolution::onceForThisTask, std::nullopt, list);
    expected.scope = arriving.scope;
    EXPECT_EQ(once.back(), expected);

    // Both copies of the standing rule go and one replacement is added at the end. It keeps the
    // standing id, scope and origin, takes name, text, enforcement and source from the arriving
    // rule, and its version goes from 4 to 5. A hard rule can thus become soft.
    const auto changed = TarvikRuleEngine::resolve(*found, Resolution::changeTheStandingRule, kit::uuid(1), list);
    ASSERT_EQ(ids(changed), (Strings{"other", "tabs"}));
    EXPECT_EQ(changed.back(), (TarvikRule{"tabs", 5, arriving.name, arriving.text, standing.scope, standing.origin,
                                          arriving.enforcement, arriving.source}));

    // The last version there is does not wrap around.
    TarvikRuleConflict last = *found;
    last.standing.version = std::numeric_limits<std::int64_t>::max();
    // The replacement is added even when the list is empty, so `back()` has an element to return.
    EXPECT_EQ(TarvikRuleEngine::resolve(last, Resolution::changeTheStandingRule, std::nullopt, {}).back().version,
              std::numeric_limits<std::int64_t>::max());
}

} // namespace rule_engine_tests
