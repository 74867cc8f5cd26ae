/*
 * Checks how the marks on two lists of conditions, what must hold and what must not, add up to a
 * verdict, and how those lists are stored. A mark is yes, no or unset, and its meaning depends on
 * the list: "no" fails a must, "yes" fails a must-not. The failing and unchecked lists and the
 * verdict are all worked out from these marks.
 */
#include "TarvikKit/Work/DoneCriteria.hpp"

#include "../KitTesting.hpp"

namespace {

using Condition = TarvikDoneCriteria::Condition;

Condition condition(std::string id, std::optional<bool> met)
{
    return {std::move(id), "outcome " + id, met, {}};
}

// Keeps the order of the conditions, so comparing ids also checks that musts come before
// must-nots.
std::vector<std::string> ids(const std::vector<Condition>& conditions)
{
    std::vector<std::string> result;
    for (const Condition& c : conditions)
        result.push_back(c.id);
    return result;
}

struct MarksCase {
    const char* name;
    TarvikDoneCriteria criteria;
    bool satisfied;
    std::vector<std::string> failing;
    std::vector<std::string> unchecked;
    TarvikWorkState::Kind verdict;
};

// A failure gives `partial` even if other marks are unset. Without failures, an unset mark gives
// `verifying`, and with all marks as wanted the work is `completed`. No conditions at all is not
// success: that gives `partial`, with nothing failing or unchecked.
TEST(DoneCriteria, MarksGiveSatisfactionFailingUncheckedAndVerdict)
{
    using K = TarvikWorkState::Kind;
    const std::vector<MarksCase> cases{
        {"no conditions", {}, false, {}, {}, K::partial},
        {"must yes, must-not no", {{condition("m", true)}, {condition("n", false)}}, true, {}, {}, K::completed},
        {"must-not yes fails", {{}, {condition("n", true)}}, false, {"n"}, {}, K::partial},
        {"unchecked must-not",
         {{condition("m", true)}, {condition("n", std::nullopt)}},
         false,
         {},
         {"n"},
         K::verifying},
        {"failing wins over unchecked",
         {{condition("a", false), condition("b", std::nullopt)}, {}},
         false,
         {"a"},
         {"b"},
         K::partial},
        {"must failures before must-not failures",
         {{condition("m", false)}, {condition("n", true)}},
         false,
         {"m", "n"},
         {},
         K::partial},
        {"unchecked must before unchecked must-not",
         {{condition("m", std::nullopt)}, {condition("n", std::nullopt)}},
         false,
         {},
         {"m", "n"},
         K::verifying},
    };
    for (const MarksCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.criteria.isSatisfied(), c.satisfied);
        EXPECT_EQ(ids(c.criteria.failing()), c.failing);
        EXPECT_EQ(ids(c.criteria.unchecked()), c.unchecked);
        EXPECT_EQ(c.criteria.verdict().kind(), c.verdict);
    }
}

TEST(DoneCriteria, AnUnsetMarkDiffersFromNo)
{
    // Were the two equal, a must-not that nobody had checked would pass for one that holds.
    EXPECT_NE(condition("a", std::nullopt), condition("a", false));
}

TEST(DoneCriteria, JsonLeavesOutAnUnsetMarkAndReadsNullAsUnset)
{
    const TarvikDoneCriteria criteria{{{"m", "builds", true, {"log 1"}}}, {{"n", "no secrets", std::nullopt, {}}}};
    // An unset mark drops its `met` key altogether, while an empty evidence list is still written
    // as `[]`.
    EXPECT_EQ(tarvik::json::dump(kit::write(criteria)),
              R"({"must":[{"id":"m","text":"builds","met":true,"evidence":["log 1"]}],)"
              R"("mustNot":[{"id":"n","text":"no secrets","evidence":[]}]})");
    EXPECT_EQ(kit::roundTrip(criteria), criteria);

    EXPECT_EQ(kit::read<Condition>(R"({"id":"a","text":"t","evidence":[],"met":null})").met, std::nullopt);
    EXPECT_EQ(kit::read<Condition>(R"({"id":"a","text":"t","evidence":[]})").met, std::nullopt);
}

TEST(DoneCriteria, ReadingIsStrict)
{
    using K = tarvik::json::DecodeError::Kind;
    // `evidence` is required even when there is none, unlike `met`, which may be missing.
    EXPECT_EQ(kit::readFailure<Condition>(R"({"id":"a","text":"t"})").kind, K::keyNotFound);
    // A string is not converted into a mark.
    EXPECT_EQ(kit::readFailure<Condition>(R"({"id":"a","text":"t","evidence":[],"met":"yes"})").kind, K::typeMismatch);
    EXPECT_EQ(kit::readFailure<TarvikDoneCriteria>(R"({"must":[]})").path, "mustNot");
    // The path leads to the exact element, counting from zero, so a bad entry can be found in a
    // long list.
    EXPECT_EQ(
        kit::readFailure<TarvikDoneCriteria>(R"({"must":[{"id":"a","text":"t","evidence":[1]}],"mustNot":[]})").path,
        "must[0].evidence[0]");
}

} // namespace
