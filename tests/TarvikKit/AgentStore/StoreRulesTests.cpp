/*
 * Checks the store's review rules and the skill glossary against answers worked out by hand: who
 * may review, how a rating is counted and worded, which reviews look like a burst, and what a
 * shared definition keeps. The tests build small listings with review() and listing() and pass
 * them to TarvikStore's functions. Times are offsets from one fixed instant, so no result depends
 * on the clock. The defaults of the two helpers carry meaning, because they decide which reviews
 * pass the gate and who counts as the publisher.
 */
#include "../KitTesting.hpp"
#include "TarvikKit/AgentStore/SkillGlossary.hpp"
#include "TarvikKit/AgentStore/Store.hpp"

#include <optional>
#include <string>
#include <vector>

namespace {

using Eligibility = TarvikReviewEligibility;
using Review = TarvikListing::TarvikReview_;
using tarvik::Date;

constexpr double day = 86400;
const Date now{800'000'000};

// Five days held and five completed runs pass the rating gate, so a test that wants a review kept
// out has to lower one of them or use the publisher's account. The fields are set one by one, so
// the clamping of stars in the longer constructor does not take part here.
Review review(unsigned n, std::string account, std::int64_t stars, double minutesAfterNow = 0,
              std::int64_t heldForDays = 5, std::int64_t completedRuns = 5)
{
    Review made;
    made.id = kit::uuid(n);
    made.account = std::move(account);
    made.stars = stars;
    made.at = now.adding(minutesAfterNow * 60);
    made.heldForDays = heldForDays;
    made.completedRuns = completedRuns;
    return made;
}

// The publisher is "ada", and several tests rely on it: a review by "ada" counts as the
// publisher's own.
TarvikListing listing(std::vector<Review> reviews = {})
{
    TarvikListing listed;
    listed.id = "scout";
    listed.definition.id = "scout";
    listed.definition.name = "Scout";
    listed.publisher = "ada";
    listed.published = now;
    listed.reviews = std::move(reviews);
    return listed;
}

// Keeps the order in which suspicious() returns its reviews, so the burst cases check order as
// well as membership. Ids are matched against the numbers 1 to 99; a flagged review numbered
// higher would drop out of the result unnoticed.
std::vector<unsigned> flaggedNumbers(const TarvikListing& listed, std::int64_t minutes)
{
    std::vector<unsigned> numbers;
    for (const auto& flagged : TarvikStore::suspicious(listed, minutes))
        for (unsigned n = 1; n < 100; ++n)
            if (flagged.id == kit::uuid(n))
                numbers.push_back(n);
    return numbers;
}

TEST(StoreRules, EligibilityTakesTheFirstRuleThatApplies)
{
    struct Case {
        const char* what;
        std::string account;
        std::optional<double> installedSecondsAgo;
        std::int64_t runs;
        Eligibility expected;
    };
    // Both "ben" and the publisher have a review here, so the first case meets two refusals at
    // once, and the publisher rule has to win over the one for a repeated review.
    const TarvikListing reviewed = listing({review(1, "ben", 4), review(2, "ada", 5)});
    // The rows follow the order of the rules: publisher, earlier review, time held, runs. The days
    // left are one minus the whole days held, cut towards zero: a minute short of a day is 0 whole
    // days and leaves 1, and an install 2.5 days ahead is -2 whole days and leaves 3, not 4. The
    // runs left are three minus the count, so -2 runs leave 5.
    const Case cases[] = {
        {"the publisher, with a review and never installed", "ada", std::nullopt, 0, Eligibility::yourOwn()},
        {"the publisher compared exactly", "Ada", day * 3, 5, Eligibility::allowed()},
        {"a reviewer without an install date", "ben", std::nullopt, 0, Eligibility::alreadyReviewed()},
        {"never installed", "cleo", std::nullopt, 9, Eligibility::tooSoon(1)},
        {"23 h 59 min held", "cleo", day - 60, 9, Eligibility::tooSoon(1)},
        {"exactly one day held, the runs decide", "cleo", day, 3, Eligibility::allowed()},
        {"installed 2.5 days from now", "cleo", -2.5 * day, 9, Eligibility::tooSoon(3)},
        {"no completed run", "cleo", day * 2, 0, Eligibility::notUsedEnough(3)},
        {"two completed runs", "cleo", day * 2, 2, Eligibility::notUsedEnough(1)},
        {"a negative count of runs", "cleo", day * 2, -2, Eligibility::notUsedEnough(5)},
    };
    for (const auto& c : cases) {
        // The table counts seconds back from now, hence the minus sign; a negative entry gives an
        // install date in the future.
        const auto installed = c.installedSecondsAgo ? std::optional(now.adding(-*c.installedSecondsAgo))
                                                     : std::nullopt;
        EXPECT_EQ(TarvikStore::eligibility(c.account, installed, c.runs, reviewed, now), c.expected) << c.what;
    }
}

TEST(StoreRules, EachVerdictHasItsSentence)
{
    // One day left has its own wording, "tomorrow", while other counts are put into the sentence
    // as a number. An allowed verdict gives an empty text.
    const std::pair<Eligibility, std::string> cases[] = {
        {Eligibility::allowed(), ""},
        {Eligibility::tooSoon(1), "You can review this tomorrow, once you have had a day with it."},
        {Eligibility::tooSoon(3), "You can review this in 3 days, once you have had time with it."},
        {Eligibility::notUsedEnough(3), "Give it 3 more piece(s) of real work first."},
        {Eligibility::yourOwn(), "You wrote this one."},
        {Eligibility::alreadyReviewed(), "You have already reviewed this. Editing replaces what you said."},
    };
    for (const auto& [verdict, sentence] : cases)
        EXPECT_EQ(verdict.sentence(), sentence);
}

TEST(StoreRules, RatingTextFollowsTheCount)
{
    // The score is shown from ten reviews on; a single review gets the bare count without the
    // remark about too few. 4.25 is exact in binary and so a true tie between 4.2 and 4.3, and it
    // is expected to print as 4.2.
    const std::pair<TarvikRating, std::string> cases[] = {
        {{0, 0}, "No reviews yet"},
        {{4, 1}, "1 review"},
        {{3.5, 2}, "2 reviews — too few to score"},
        {{4.2, 9}, "9 reviews — too few to score"},
        {{4.3, 10}, "4.3 from 10 reviews"},
        {{4.25, 12}, "4.2 from 12 reviews"},
    };
    for (const auto& [rating, text] : cases) {
        EXPECT_EQ(rating.described(), text);
        EXPECT_EQ(rating.isMeaningful(), rating.count >= 10) << text;
    }
}

TEST(StoreRules, OnlyReviewsPastTheGateAndOutsideBurstsCount)
{
    // The publisher's own reviews leave a rating of zero from zero reviews, so an empty count must
    // not end in a division by zero.
    EXPECT_EQ(TarvikStore::rating(listing({review(1, "ada", 5), review(2, "ada", 4, 300)})), (TarvikRating{0, 0}));

    // Ten counted reviews three hours apart, 43 stars in all, and three that the gate or the
    // publisher rule keeps out, whatever their stars.
    std::vector<Review> reviews;
    const int stars[] = {5, 5, 4, 4, 4, 4, 4, 5, 4, 4};
    // The spacing of 180 minutes matters: seven of the ten reviews have 4 stars, and closer
    // together they would count as a burst and drop out.
    for (unsigned n = 0; n < 10; ++n)
        reviews.push_back(review(n + 1, "r" + std::to_string(n), stars[n], n * 180.0));
    // Held for zero days, so nine runs do not help.
    reviews.push_back(review(20, "new", 1, 2000, 0, 9));
    // Held long enough, but with two runs, one short of the three needed.
    reviews.push_back(review(21, "idle", 1, 2200, 9, 2));
    // Passes the gate on days and runs, and is left out because the account is the publisher's.
    // Had these three one-star reviews counted, the result would be 46 stars over 13 reviews,
    // about 3.5.
    reviews.push_back(review(22, "ada", 1, 2400));
    const auto rated = TarvikStore::rating(listing(reviews));
    EXPECT_EQ(rated, (TarvikRating{4.3, 10}));
    EXPECT_EQ(rated.described(), "4.3 from 10 reviews");

    // Three more 5-star reviews within one hour are shown but not counted.
    reviews.push_back(review(30, "x", 5, 3000));
    reviews.push_back(review(31, "y", 5, 3030));
    // Minute 3059 is 59 minutes after the first of the three, just inside the window. Counted,
    // they would lift the rating to 58 over 13, about 4.5.
    reviews.push_back(review(32, "z", 5, 3059));
    EXPECT_EQ(TarvikStore::rating(listing(reviews)), (TarvikRating{4.3, 10}));
}

TEST(StoreRules, BurstsAreThreeOfEqualStarsStrictlyInsideTheWindowInSortedOrder)
{
    struct Case {
        const char* what;
        std::vector<Review> reviews;
        std::int64_t minutes;
        std::vector<unsigned> flagged;
    };
    // A burst needs three reviews with the same stars whose first and last are less than the
    // window apart, so a gap of exactly 60 minutes does not count, and a window of zero catches
    // nothing, even at equal times. In the fifth case review 4 comes 55 minutes after review 3 but
    // 65 after review 2, so no three reviews that include it fit in one window, and it stays
    // unflagged.
    const Case cases[] = {
        {"three within 59 minutes",
         {review(1, "a", 5, 59), review(2, "b", 5, 0), review(3, "c", 5, 30)},
         60,
         {2, 3, 1}},
        {"spread over two hours", {review(1, "a", 5, 0), review(2, "b", 5, 61), review(3, "c", 5, 122)}, 60, {}},
        {"exactly an hour apart", {review(1, "a", 5, 0), review(2, "b", 5, 60), review(3, "c", 5, 120)}, 60, {}},
        {"two fives and a four at once", {review(1, "a", 5), review(2, "b", 5), review(3, "c", 4)}, 60, {}},
        {"the flagged review's burst adds nothing",
         {review(4, "d", 5, 75), review(1, "a", 5, 0), review(2, "b", 5, 10), review(3, "c", 5, 20)},
         60,
         {1, 2, 3}},
        {"a window of zero", {review(1, "a", 5), review(2, "b", 5), review(3, "c", 5)}, 0, {}},
        {"equal times keep their stored order",
         {review(7, "a", 3), review(5, "b", 3), review(6, "c", 3)},
         60,
         {7, 5, 6}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(flaggedNumbers(listing(c.reviews), c.minutes), c.flagged) << c.what;
}

TEST(StoreRules, ShareableFormOnlySuggestsAndKeepsEverythingElse)
{
    TarvikAgentDefinition given;
    given.id = "scout";
    given.origin = TarvikAgentOrigin::builtIn;
    given.domain = TarvikDomain::research;
    given.name = "Scout";
    given.skills = {"desk research"};
    given.grant = TarvikCapabilityGrant::builder();
    given.autonomy = TarvikAutonomy::autonomous;
    given.model = TarvikModelChoice{"anthropic", "opus", std::nullopt, false};
    given.maySpawn = 4;
    given.maxDepth = 7;
    // Starting from a copy means that a change to any other compared field, such as the grant or
    // maxDepth, makes the test fail.
    TarvikAgentDefinition expected = given;
    expected.origin = TarvikAgentOrigin::user;
    expected.autonomy = TarvikAutonomy::suggest;
    expected.model.reset();
    expected.maySpawn = 0;
    EXPECT_EQ(TarvikStore::shareable(given), expected);
}

TEST(StoreRules, ReviewsClampStarsWhenMadeButNotWhenRead)
{
    EXPECT_EQ(Review(kit::uuid(1), "a", 0, "", now, 1, 3).stars, 1);
    EXPECT_EQ(Review(kit::uuid(1), "a", 9, "", now, 1, 3).stars, 5);

    // A stored rating out of range is kept as it stands, so code that reads reviews cannot assume
    // 1 to 5 stars.
    const std::string stored = R"({"id":"00000000-0000-0000-0000-000000000001","account":"a","stars":9,)"
                               R"("text":"","at":12.5,"heldForDays":1,"completedRuns":3})";
    EXPECT_EQ(kit::read<Review>(stored).stars, 9);
    // The same review without its last key: a missing field is refused, and the failure names the
    // key.
    EXPECT_EQ(kit::readFailure<Review>(R"({"id":"00000000-0000-0000-0000-000000000001","account":"a",)"
                                       R"("stars":9,"text":"","at":12.5,"heldForDays":1})")
                  .path,
              "completedRuns");

    const TarvikListing listed = listing({review(1, "ben", 4, 3)});
    EXPECT_EQ(kit::roundTrip(listed), listed);
    auto written = kit::write(listed);
    // A listing without "installs" is refused as well, not filled in with a default.
    written.erase("installs");
    EXPECT_THROW((void)kit::read<TarvikListing>(tarvik::json::dump(written)), tarvik::json::DecodeError);
}

TEST(SkillGlossary, LooksUpTheLowerCasedWordAndNothingElse)
{
    // Matching ignores case and nothing else: a leading space, a hyphen in place of a space, a
    // plural or another spelling finds no note.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Desk Research", "desk research"},
        {"DESK RESEARCH", "desk research"},
        {" desk research", std::nullopt},
        {"desk-research", std::nullopt},
        {"desk researches", std::nullopt},
        {"modelling", "modelling"},
        {"Threat Modelling", "threat modelling"},
        {"On-Page Optimisation", "on-page optimisation"},
        {"prioritisation", "prioritisation"},
        {"modeling", std::nullopt},
        {"visualization", std::nullopt},
        {"color", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [word, key] : cases) {
        // The expected note is fetched by its lower-case key, so a hit has to return that very
        // entry's text, not just some text.
        const auto expected = key ? std::optional(TarvikSkillGlossary::notes().at(*key)) : std::nullopt;
        EXPECT_EQ(TarvikSkillGlossary::note(word), expected) << word;
    }
    // Pins the number of entries, so adding or removing one means changing this figure too.
    EXPECT_EQ(TarvikSkillGlossary::notes().size(), 114u);
    // Short words that also occur inside longer entries must not borrow the longer entry's note.
    for (const auto& [one, other] : {std::pair{"mixing", "audio mixing"}, std::pair{"copy", "copywriting"},
                                     std::pair{"cleaning", "data cleaning"}, std::pair{"research", "desk research"}})
        EXPECT_NE(TarvikSkillGlossary::note(one), TarvikSkillGlossary::note(other)) << one;
    EXPECT_EQ(TarvikSkillGlossary::note("Edge Cases"),
              "The inputs nobody pictured: empty, enormous, duplicated, out of order, in another alphabet.");
}

} // namespace
