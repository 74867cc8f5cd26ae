/*
 * Checks two kinds of plain word matching: finding the components a text speaks of, and finding
 * recorded decisions or constraints that a proposal goes against. Both compare whole lower-cased
 * words rather than meaning, so many cases differ by one word or ending. The tests start with the
 * word rules and end with a full check over a small brain, where filtering, severity, matched
 * words and order all meet.
 */
#include "TarvikKit/SystemModel/BriefMatch.hpp"
#include "TarvikKit/SystemModel/DecisionGuard.hpp"

#include <gtest/gtest.h>

namespace decision_guard_tests {

using Severity = TarvikConflict::Severity;

// Words that are too general vanish, which can leave a name such as DataStore with no handles.
// Capitals outside ASCII also split and are lower-cased, digits stay with the word before them,
// and repeated words are kept.
TEST(BriefMatchTest, HandlesSplitNamesAtCapitalsAndSeparatorsAndDropGenericWords)
{
    const struct {
        const char* name;
        std::vector<std::string> handles;
    } cases[] = {
        {"BrainBuilder", {"brain", "builder"}},
        {"user_profile-view", {"user", "profile"}},
        {"XMLParser", {"parser"}},
        {"ProfileUI", {"profile"}},
        {"DataStore", {}},
        {"ÉcranÜberblick", {"écran", "überblick"}},
        {"Sync2Cloud cloud", {"sync2", "cloud", "cloud"}},
        {"...", {}},
    };
    for (const auto& each : cases)
        EXPECT_EQ(TarvikBriefMatch::handles(each.name), each.handles) << each.name;
}

TEST(BriefMatchTest, FindsComponentsByNamePathAndSummaryWords)
{
    TarvikBrain brain;
    // The ids are deliberately out of order: z-builder is stored first, yet the result lists
    // b-builder before it.
    brain.components = {{.id = "z-builder", .name = "BrainBuilder"},
                        {.id = "checkout", .name = "Pay", .paths = {"src/payments/checkout.js"}},
                        {.id = "a-store", .name = "DataStore", .summary = "Keeps the invoices"},
                        {.id = "b-builder", .name = "PageBuilder"}};
    // A text must contain one of the separated words, so "builder" finds both builders and
    // "brainbuilder" finds neither. "payment" does not match "payments", and "src" and "js" are
    // ignored as path parts. "store the data" misses DataStore because that name has no handles,
    // while "invoices" reaches the same component through its summary.
    const struct {
        const char* text;
        std::vector<std::string> ids;
    } cases[] = {
        {"?! ...", {}},
        {"rework the builder", {"b-builder", "z-builder"}},
        {"the brainbuilder", {}},
        {"PAYMENTS are slow", {"checkout"}},
        {"checkout.", {"checkout"}},
        {"payment and src and js", {}},
        {"store the data", {}},
        {"send invoices", {"a-store"}},
    };
    for (const auto& each : cases)
        EXPECT_EQ(TarvikBriefMatch::components(brain, each.text), each.ids) << each.text;
}

TEST(DecisionGuardTest, APrinciplesTextContradictsOnlyWithAMarkerAndTwoSharedWords)
{
    // The marker here is "Never"; "store" and "passwords" are the two words most proposals below
    // share with it.
    const char* passwords = "Never store passwords in plain text. Leaks are costly";
    // The decision needs a marker and the proposal must have none, because a proposal that also
    // forbids something is not taken as a contradiction. "Store backups" shares one word and
    // "Stores passwords" also just one, as endings are not removed. A "no" that ends a longer word
    // counts as a marker on either side: "piano" silences the proposal in one case and marks the
    // decision in the last.
    const struct {
        const char* proposal;
        const char* decision;
        bool contradicts;
    } cases[] = {
        {"Store passwords in the local file", passwords, true},
        {"Store backups", passwords, false},
        {"Stores passwords in the local file", passwords, false},
        {"Store passwords in plain text files", "Passwords live in plain text files, stored", false},
        {"Never store passwords in plain text", passwords, false},
        {"Store passwords, do not log", passwords, false},
        {"Store passwords for piano keys", passwords, false},
        {"Store passwords in files", "We DO NOT store passwords", true},
        {"Store passwords in files", "Avoid: store passwords", true},
        {"Store passwords in files", "don't store passwords", true},
        {"Store passwords in files", "forbidden to store passwords", true},
        {"Store passwords in files", "keys must not store passwords", true},
        {"Store passwords in files", "piano store passwords", true},
    };
    for (const auto& each : cases)
        EXPECT_EQ(TarvikDecisionGuard::contradicts(each.proposal, each.decision), each.contradicts)
            << each.proposal << " / " << each.decision;
    // Markers and filler words are removed and the rest is lower-cased into a set, so the repeated
    // "cache" appears once.
    EXPECT_EQ(TarvikDecisionGuard::subject("Never use the NEW cache; we must always cache"),
              (std::set<std::string>{"cache"}));
}

TEST(DecisionGuardTest, ChecksActiveDecisionsAndEveryConstraintBySeverityThenId)
{
    const TarvikConstraintCheck enforced{TarvikConstraintCheck::Kind::forbidSymbol, "md5"};
    TarvikBrain brain;
    // The superseded and reverted decisions share words with the proposal but must not show up, as
    // only active ones are checked. For d-bound the marker is in the title while "store" is in the
    // reason, so both texts are searched together.
    brain.decisions = {
        {.id = "d-free", .title = "Never store passwords in plain text", .why = "Leaks cost trust"},
        {.id = "d-bound", .title = "No plain passwords", .why = "Store hashes", .components = {"auth"}},
        {.id = "d-old",
         .title = "Never store passwords",
         .status = TarvikDecisionStatus::superseded,
         .why = "old",
         .components = {"auth"}},
        {.id = "d-back", .title = "Never store passwords", .status = TarvikDecisionStatus::reverted, .why = "x"}};
    brain.constraints = {
        {.id = "c-loose",
         .group = TarvikConstraintGroup::business,
         .statement = "Avoid storing passwords in plain text"},
        {.id = "c-held", .statement = "Passwords must not be stored in plain text", .check = enforced},
        {.id = "c-free", .group = TarvikConstraintGroup::platform, .statement = "Never store passwords in a file"}};
    // The word "now" does not act as a marker although it starts with "no"; otherwise this
    // proposal would raise no conflict.
    const std::string proposal = "Store passwords in plain text for now";
    const auto conflicts = TarvikDecisionGuard::check(proposal, brain);
    // A decision tied to components, or a constraint with a check, is high; the others are medium.
    // Within one severity the prefixed id decides, so constraints come before decisions. The
    // shared words are listed alphabetically, and "stored" or "storing" does not count as "store".
    // A constraint has no separate reason, so its statement fills both text fields.
    const std::vector<TarvikConflict> expected{
        {"constraint:c-held", proposal, "c-held", "Passwords must not be stored in plain text",
         "Passwords must not be stored in plain text", Severity::high, "passwords, plain, text"},
        {"decision:d-bound", proposal, "d-bound", "No plain passwords", "Store hashes", Severity::high,
         "passwords, plain, store"},
        {"constraint:c-free", proposal, "c-free", "Never store passwords in a file", "Never store passwords in a file",
         Severity::medium, "passwords, store"},
        {"constraint:c-loose", proposal, "c-loose", "Avoid storing passwords in plain text",
         "Avoid storing passwords in plain text", Severity::medium, "passwords, plain, text"},
        {"decision:d-free", proposal, "d-free", "Never store passwords in plain text", "Leaks cost trust",
         Severity::medium, "passwords, plain, store, text"}};
    EXPECT_EQ(conflicts, expected);
    // The enumerators must stay ordered from low upwards for severities to be compared.
    EXPECT_LT(Severity::low, Severity::medium);
    // A proposal that repeats the prohibition agrees with the records.
    EXPECT_TRUE(TarvikDecisionGuard::check("Never store passwords in plain text", brain).empty());
}

} // namespace decision_guard_tests
