/*
 * Checks the watcher that compares a system model with an optional earlier one and with record
 * states, then returns ranked findings. Small brains are built so that one rule at a time fires,
 * and whole findings are compared, wording included. Later tests combine several rules to check
 * ranking, dismissal and the one-line summary. The last test covers the JSON form of findings and
 * of the watch state that carries dismissed ids.
 */
#include "TarvikKit/SystemModel/Findings.hpp"

#include "../KitTesting.hpp"

#include <gtest/gtest.h>

namespace autopilot_tests {

using Weight = TarvikFinding::Weight;
using Kind = TarvikFinding::Kind;

// `untested` of `count` components without tests, named P1, P2, …
std::vector<TarvikComponent> autopilotParts(int count, int untested)
{
    // Untested parts come first, so the names quoted as evidence start at P1.
    std::vector<TarvikComponent> parts;
    for (int at = 1; at <= count; ++at) {
        TarvikComponent part{.id = "p" + std::to_string(at), .name = "P" + std::to_string(at)};
        if (at > untested)
            part.tests = {"t"};
        parts.push_back(std::move(part));
    }
    return parts;
}

// The edges are identical copies from p1 to p2, because the growth finding needs just their
// number. By default the parts without tests are the only thing the watcher can object to.
TarvikBrain autopilotBrain(int count, int untested, int edges = 0)
{
    TarvikBrain brain;
    brain.components = autopilotParts(count, untested);
    for (int at = 0; at < edges; ++at)
        brain.edges.push_back({.from = "p1", .to = "p2"});
    return brain;
}

// The pointer leads into the given vector, so it is valid only while that vector lives and is not
// changed. A missing id gives null.
const TarvikFinding* withID(const std::vector<TarvikFinding>& findings, std::string_view id)
{
    const auto found = std::find_if(findings.begin(), findings.end(),
                                    [&](const TarvikFinding& each) { return each.id == id; });
    return found == findings.end() ? nullptr : &*found;
}

TEST(AutopilotTest, AnEmptyBrainRaisesNothing)
{
    // The null pointer means there is no earlier brain to compare with.
    const auto findings = TarvikAutopilot::watch(TarvikBrain{}, nullptr, {}, {});
    EXPECT_TRUE(findings.empty());
    // No findings means no summary at all, not a sentence that counts zero.
    EXPECT_EQ(TarvikAutopilot::summary(findings), std::nullopt);
}

TEST(AutopilotTest, UntestedPartsWeighMoreWhenTheyAreMoreThanHalf)
{
    // The weight turns urgent strictly above half: 2 of 3 is urgent, while 2 of 4 is exactly half
    // and stays at worth. The headline counts every untested part, but the evidence stops at five
    // names, so 7 untested parts list P1 to P5. The wording stays plural even for one part.
    const struct {
        int count, untested;
        Weight weight;
        const char* headline;
        const char* evidence;
    } cases[] = {
        {3, 2, Weight::urgent, "2 parts have no test", "P1, P2"},
        {4, 2, Weight::worth, "2 parts have no test", "P1, P2"},
        {1, 1, Weight::urgent, "1 parts have no test", "P1"},
        {9, 7, Weight::urgent, "7 parts have no test", "P1, P2, P3, P4, P5"},
    };
    for (const auto& each : cases) {
        const auto findings = TarvikAutopilot::watch(autopilotBrain(each.count, each.untested), nullptr, {}, {});
        // Without an earlier brain, constraints or record states no other rule can fire, so a
        // second finding would be a fault in the fixture or in a rule.
        ASSERT_EQ(findings.size(), 1u) << each.headline;
        EXPECT_EQ(findings[0], (TarvikFinding{"tests.untested", Kind::tests, each.weight, each.headline, each.evidence,
                                              "Write tests for the parts the most things depend on first."}));
    }
}

TEST(AutopilotTest, OrphanedRecordsAloneRaiseAFinding)
{
    using State = TarvikBrainState;
    // The count in the headline covers orphaned records alone, so the two unverified ones do not
    // raise it.
    const auto orphaned = TarvikAutopilot::watch(
        TarvikBrain{}, nullptr, {{"a", State::orphaned}, {"b", State::unverified}, {"c", State::unverified}}, {});
    ASSERT_EQ(orphaned.size(), 1u);
    EXPECT_EQ(orphaned[0], (TarvikFinding{"context.orphaned", Kind::architecture, Weight::urgent,
                                          "1 records point at files that are gone",
                                          "the model was derived from inputs that no longer exist",
                                          "Rebuild the system model from the current code."}));
    // Unverified records by themselves are not worth a finding.
    EXPECT_TRUE(TarvikAutopilot::watch(TarvikBrain{}, nullptr, {{"b", State::unverified}}, {}).empty());
}

TEST(AutopilotTest, GrowthIsMeasuredAgainstThePreviousBrain)
{
    // Growth is judged by the number of parts relative to the earlier brain. From 4 to 5 is 25
    // percent and stays silent, 4 to 6 is 50 percent and a note, and 4 to 7 is 75 percent and
    // worth a look. Edges affect the evidence but not the weight; their difference always carries
    // a sign, so 1 - 5 shows as -4 and no change as +0. An earlier brain with no parts offers
    // nothing to divide by and raises nothing.
    const struct {
        const char* name;
        std::optional<TarvikBrain> previous;
        int now, edgesNow;
        std::optional<Weight> weight;
        const char* headline;
        const char* evidence;
    } cases[] = {
        {"a quarter more is not enough", autopilotBrain(4, 0), 5, 0, std::nullopt, "", ""},
        {"half more is a note", autopilotBrain(4, 0, 1), 6, 4, Weight::note, "The system grew by 2 parts",
         "4 \u2192 6, dependencies +3"},
        {"three quarters more is worth a look", autopilotBrain(4, 0, 2), 7, 2, Weight::worth,
         "The system grew by 3 parts", "4 \u2192 7, dependencies +0"},
        {"fewer edges show their minus", autopilotBrain(2, 0, 5), 3, 1, Weight::note, "The system grew by 1 parts",
         "2 \u2192 3, dependencies -4"},
        {"a previous brain without components", autopilotBrain(0, 0), 3, 0, std::nullopt, "", ""},
        {"shrinking", autopilotBrain(6, 0), 3, 0, std::nullopt, "", ""},
        {"no previous brain", std::nullopt, 9, 0, std::nullopt, "", ""},
    };
    for (const auto& each : cases) {
        // The optional is passed as a pointer into the case table, which outlives the call.
        const auto findings = TarvikAutopilot::watch(autopilotBrain(each.now, 0, each.edgesNow),
                                                     each.previous ? &*each.previous : nullptr, {}, {});
        const TarvikFinding* growth = withID(findings, "complexity.growth");
        // Must come before the dereferences below: it proves that a finding exists exactly when a
        // weight is expected, so the weight may be read once the finding is known to be there.
        ASSERT_EQ(growth != nullptr, each.weight.has_value()) << each.name;
        if (!growth)
            continue;
        EXPECT_EQ(*growth, (TarvikFinding{"complexity.growth", Kind::complexity, *each.weight, each.headline,
                                          each.evidence, "Look at whether the new parts belong where they landed."}))
            << each.name;
    }
}

TEST(AutopilotTest, UnenforcedRulesAreCountedAndTheFirstThreeQuoted)
{
    const TarvikConstraintCheck enforced{TarvikConstraintCheck::Kind::forbidPath, "x"};
    TarvikBrain brain;
    // The second rule carries a check and so must be missing from both the count and the evidence.
    brain.constraints = {{.id = "1", .statement = "One"}, {.id = "checked", .statement = "Checked", .check = enforced}};
    auto findings = TarvikAutopilot::watch(brain, nullptr, {}, {});
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0], (TarvikFinding{"security.unenforced", Kind::security, Weight::note, "1 rule nothing checks",
                                          "One", "Give each one an automated check, or drop it."}));
    // These belong to the business group and still count, so a rule is not exempt because of its
    // group.
    for (const char* statement : {"Two", "Three", "Four"})
        brain.constraints.push_back(
            {.id = statement, .group = TarvikConstraintGroup::business, .statement = statement});
    findings = TarvikAutopilot::watch(brain, nullptr, {}, {});
    // All four unchecked rules are counted, but the quotation ends after three, in the order they
    // were added.
    EXPECT_EQ(findings[0].headline, "4 rules nothing checks");
    EXPECT_EQ(findings[0].evidence, "One; Two; Three");
}

TEST(AutopilotTest, DriftingPrinciplesAboveLowBecomeIntegrityFindings)
{
    TarvikBrain brain;
    // How many components pull against a principle sets the weight: six paid ones make "free"
    // urgent, three make "local" worth a look, and the single public one leaves "private" too low
    // to report. Each component has a test so that the finding about untested parts stays away.
    brain.dna.rules = {"local", "private", "free"};
    for (const char* name :
         {"Cloud", "Remote", "Hosted", "Public", "Paid A", "Paid B", "Paid C", "Paid D", "Paid E", "Paid F"})
        brain.components.push_back({.id = name, .name = name, .tests = {"t"}});
    const auto findings = TarvikAutopilot::watch(brain, nullptr, {}, {});
    ASSERT_EQ(findings.size(), 2u) << "private pulls at low and raises nothing";
    EXPECT_EQ(findings[0], (TarvikFinding{"integrity.free", Kind::integrity, Weight::urgent,
                                          "The product is moving away from \u201C"
                                          "free\u201D",
                                          "Paid A, Paid B, Paid C, Paid D, Paid E",
                                          "Keep it, restore the principle, or write down that the intent changed."}));
    EXPECT_EQ(findings[1].id, "integrity.local");
    EXPECT_EQ(findings[1].weight, Weight::worth);
    // The names are sorted, since the brain holds Remote before Hosted. The evidence for "free" is
    // also cut off after five of its six names.
    EXPECT_EQ(findings[1].evidence, "Cloud, Hosted, Remote");

    // Dismissal works on the full id, which includes the principle, so hiding one leaves its
    // neighbour in place.
    const auto dismissed = TarvikAutopilot::watch(brain, nullptr, {}, TarvikWatchState{{"integrity.free"}, {}});
    ASSERT_EQ(dismissed.size(), 1u);
    EXPECT_EQ(dismissed[0].id, "integrity.local") << "dismissing one principle leaves the others";
}

TEST(AutopilotTest, FindingsAreRankedByWeightThenId)
{
    // Two of three parts untested is urgent, and so is the orphaned record. Growth from 1 to 3
    // parts is worth a look, and the unchecked rule is a note, so all three weights appear
    // together.
    TarvikBrain brain = autopilotBrain(3, 2);
    brain.constraints = {{.id = "c", .statement = "Unchecked"}};
    const TarvikBrain previous = autopilotBrain(1, 0);
    const auto findings = TarvikAutopilot::watch(brain, &previous, {{"p1", TarvikBrainState::orphaned}}, {});
    std::vector<std::string> ids;
    for (const TarvikFinding& finding : findings)
        ids.push_back(finding.id);
    // The two urgent findings are ordered by id, "context" before "tests". Sorting by id alone
    // would have put "complexity.growth" first.
    EXPECT_EQ(ids, (std::vector<std::string>{"context.orphaned", "tests.untested", "complexity.growth",
                                             "security.unenforced"}));
    // The first number counts urgent findings and the second counts the rest, whatever their
    // weight.
    EXPECT_EQ(TarvikAutopilot::summary(findings), "2 things worth your attention, and 2 more.");
}

TEST(AutopilotTest, TheSummaryCountsUrgentFindingsFirst)
{
    const auto finding = [](Weight weight) { return TarvikFinding{"id", Kind::tests, weight, "", "", ""}; };
    // Without an urgent finding all of them are counted together under milder wording. With one,
    // the sentence always has its second half, even when that says 0 more.
    const struct {
        std::vector<TarvikFinding> findings;
        const char* summary;
    } cases[] = {
        {{finding(Weight::note)}, "1 thing worth a look."},
        {{finding(Weight::note), finding(Weight::worth)}, "2 things worth a look."},
        {{finding(Weight::urgent)}, "1 thing worth your attention, and 0 more."},
        {{finding(Weight::urgent), finding(Weight::urgent), finding(Weight::note)},
         "2 things worth your attention, and 1 more."},
    };
    for (const auto& each : cases)
        EXPECT_EQ(TarvikAutopilot::summary(each.findings), each.summary);
}

TEST(AutopilotTest, FindingsAndWatchStatesTravelAsJson)
{
    const TarvikFinding finding{"tests.untested", Kind::tests, Weight::worth, "h", "e", "p"};
    // The text is compared as a whole, so the order of the keys is part of what is checked.
    EXPECT_EQ(
        kit::write(finding).dump(),
        R"({"id":"tests.untested","kind":"tests","weight":"worth","headline":"h","evidence":"e","proposal":"p"})");
    EXPECT_EQ(kit::roundTrip(finding), finding);
    // An unknown weight is rejected, and the error's path names the field at fault; a missing
    // field is reported the same way.
    EXPECT_EQ(kit::readFailure<TarvikFinding>(R"({"id":"a","kind":"tests","weight":"huge","headline":"h",
        "evidence":"e","proposal":"p"})")
                  .path,
              "weight");
    EXPECT_EQ(kit::readFailure<TarvikFinding>(R"({"id":"a","kind":"tests","weight":"note","headline":"h",
        "evidence":"e"})")
                  .path,
              "proposal");

    // The list of dismissed ids is written even when empty and is required on reading. The time
    // last seen is optional in both directions and is left out when unset.
    EXPECT_EQ(kit::write(TarvikWatchState{}).dump(), R"({"dismissed":[]})");
    const TarvikWatchState seen{{"b", "a"}, tarvik::Date{12.5}};
    EXPECT_EQ(kit::roundTrip(seen), seen);
    EXPECT_EQ(kit::read<TarvikWatchState>(R"({"dismissed":["x"]})"), (TarvikWatchState{{"x"}, std::nullopt}));
    EXPECT_EQ(kit::readFailure<TarvikWatchState>(R"({"lastSeen":1})").path, "dismissed");
}

} // namespace autopilot_tests
