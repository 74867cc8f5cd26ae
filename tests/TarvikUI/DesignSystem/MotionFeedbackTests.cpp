/*
 * Checks motion, background work and haptic feedback. Animations are swapped for one short ease
 * when motion is reduced, work hands its result or exception to the caller, and feedback kinds map
 * to platform values. The haptic player is shared by the whole process, so a test that installs
 * one must take it out again before the next test relies on the silent default.
 */
#include "TarvikUI/DesignSystem/BackgroundWork.hpp"
#include "TarvikUI/DesignSystem/Feedback.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using tarvik::SensoryFeedback;

TEST(Motion, ReduceMotionReplacesEveryNamedAnimation)
{
    for (const auto* animation :
         {&TarvikMotion::snap, &TarvikMotion::flow, &TarvikMotion::gentle, &TarvikMotion::pop, &TarvikMotion::stream}) {
        EXPECT_EQ(TarvikMotion::resolve(*animation, true), tarvik::views::Animation::easeInOut(0.2));
        // Compares addresses: without reduced motion the very object passed in comes back, not an
        // equal copy.
        EXPECT_EQ(&TarvikMotion::resolve(*animation, false), animation);
    }
}

TEST(BackgroundWork, HandsBackResultsAndFailures)
{
    EXPECT_EQ(TarvikBackgroundWork::holding("sum", [] { return 2 + 3; }), 5);
    // The exception leaves holding() with its type intact, so callers can catch it as if they had
    // run the work themselves.
    EXPECT_THROW(TarvikBackgroundWork::holding("fail", []() -> int { throw std::runtime_error("no"); }),
                 std::runtime_error);
}

class RecordingSink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // install() returns the player it replaces, which is kept for TearDown(). The new one
        // captures this fixture and must not stay installed after the fixture is destroyed.
        m_previous = tarvik::HapticSink::install([this](const SensoryFeedback& f) { played.push_back(f); });
    }
    void TearDown() override { tarvik::HapticSink::install(m_previous); }

    std::vector<SensoryFeedback> played;

private:
    tarvik::HapticSink::Player m_previous;
};

TEST_F(RecordingSink, KindsMapToPlatformFeedback)
{
    using K = SensoryFeedback::Kind;
    using W = SensoryFeedback::Weight;
    EXPECT_EQ(SensoryFeedback::of(TarvikFeedback::press), (SensoryFeedback{K::impact, W::light, 0.7}));
    EXPECT_EQ(SensoryFeedback::of(TarvikFeedback::commit), (SensoryFeedback{K::impact, W::medium, 1.0}));
    EXPECT_EQ(SensoryFeedback::of(TarvikFeedback::selection).kind, K::selection);
    EXPECT_EQ(SensoryFeedback::of(TarvikFeedback::success).kind, K::success);
}

TEST(HapticSink, SilentByDefault)
{
    // No player is installed until a test (or a platform with haptic hardware) installs one.
    EXPECT_FALSE(tarvik::HapticSink::install(nullptr));
    int played = 0;
    tarvik::HapticSink::install([&](const tarvik::SensoryFeedback&) { ++played; });
    tarvik::HapticSink::play(TarvikFeedback::success);
    EXPECT_EQ(played, 1);
    // Back at the default, feedback reaches nothing.
    EXPECT_TRUE(tarvik::HapticSink::install(nullptr));
    tarvik::HapticSink::play(TarvikFeedback::success);
    EXPECT_EQ(played, 1);
}

} // namespace
