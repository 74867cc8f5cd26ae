/*
 * Checks when the app may ask for a review: after two recorded builds, again 48 hours after the
 * last prompt, and no more once reviewed. Time comes from a manual clock and the state from a
 * defaults store, so waits and odd stored values can be set up directly.
 */
#include "TarvikUI/DesignSystem/AppReviewPrompt.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/UserDefaults.hpp"

#include "Support/TarvikHome.hpp"

#include <gtest/gtest.h>

namespace {

// Members are built in the order declared: the home comes before the store is opened, and the
// prompt comes last because it takes both store and clock.
class AppReviewPrompt : public ::testing::Test {
protected:
    tarvik::testing::TarvikHome home;
    tarvik::ManualClock clock{tarvik::Date{800000000}};
    std::shared_ptr<tarvik::UserDefaults> defaults = tarvik::UserDefaults::suite("review-test");
    TarvikAppReviewPrompt prompt{defaults, clock};
};

TEST_F(AppReviewPrompt, AsksAfterTwoBuildsThenWaitsFortyEightHours)
{
    EXPECT_EQ(prompt.builds(), 0);
    EXPECT_FALSE(prompt.hasReviewed());
    EXPECT_FALSE(prompt.shouldPrompt());
    prompt.recordBuild();
    EXPECT_FALSE(prompt.shouldPrompt());
    prompt.recordBuild();
    EXPECT_TRUE(prompt.shouldPrompt());

    prompt.markPrompted();
    EXPECT_FALSE(prompt.shouldPrompt());
    // 48 hours are 172800 seconds. One second short still waits; the next step lands on the limit,
    // which already counts.
    clock.advance(172799);
    EXPECT_FALSE(prompt.shouldPrompt());
    clock.advance(1);
    EXPECT_TRUE(prompt.shouldPrompt());

    prompt.requestSystemReview();
    EXPECT_FALSE(prompt.shouldPrompt());
    // Another instance over the same store sees the same state at once.
    EXPECT_EQ(TarvikAppReviewPrompt(defaults, clock).builds(), 2);
}

TEST_F(AppReviewPrompt, ReviewedIsForGood)
{
    prompt.recordBuild();
    prompt.recordBuild();
    prompt.markReviewed();
    // Ten full waiting times and a further build do not undo the reviewed mark.
    clock.advance(10 * 172800);
    prompt.recordBuild();
    EXPECT_TRUE(prompt.hasReviewed());
    EXPECT_FALSE(prompt.shouldPrompt());
}

TEST_F(AppReviewPrompt, OddStoredValues)
{
    defaults->setInteger(TarvikAppReviewPrompt::buildsKey, 5);
    defaults->setString(TarvikAppReviewPrompt::lastPromptKey, "yesterday"); // not a date: no prompt yet
    EXPECT_TRUE(prompt.shouldPrompt());
    // The date is stored as a number of seconds, here 60 ahead of the clock. The elapsed time is
    // then -60, short of the wait, so five builds do not help.
    defaults->setValue(TarvikAppReviewPrompt::lastPromptKey, tarvik::json::Value(clock.now().sinceReferenceDate + 60));
    EXPECT_FALSE(prompt.shouldPrompt()); // a date in the future
}

} // namespace
