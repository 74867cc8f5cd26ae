#include "TarvikMacApp/OrbPet/OrbPetView.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tarvik::testing {

TEST(OrbPetView, ADragStretchesAndLeansTheFaceUpToItsLimit)
{
    const struct {
        double drift;
        TarvikOrbPetView::Stretch stretch;
    } cases[] = {
        {0, {1, 1, 0}},         {13, {1.08, 0.945, 6.5}}, {-13, {1.08, 0.945, -6.5}},
        {26, {1.16, 0.89, 13}}, {90, {1.16, 0.89, 13}},   {-90, {1.16, 0.89, -13}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.drift);
        const auto shaped = TarvikOrbPetView::stretch(entry.drift);
        EXPECT_NEAR(shaped.scaleX, entry.stretch.scaleX, 1e-9);
        EXPECT_NEAR(shaped.scaleY, entry.stretch.scaleY, 1e-9);
        EXPECT_NEAR(shaped.lean, entry.stretch.lean, 1e-9);
    }
}

TEST(OrbPetView, TheTooltipSpeaksThePoseOrNamesTheApplication)
{
    for (const auto pose : {TarvikOrbState::idle, TarvikOrbState::work, TarvikOrbState::dizzy}) {
        const std::string spoken(tarvik::spoken(pose));
        SCOPED_TRACE(spoken);
        views::TestHost host(TarvikOrbPetView{pose, std::make_shared<TarvikPetMotion>()}, {190, 190});
        host.hover({95, 95});
        EXPECT_EQ(host.tooltip(), spoken.empty() ? "ViruviRedaro" : spoken);
    }
}

TEST(OrbPetView, PopsInOncePerMotionAndKeepsBreathing)
{
    const auto motion = std::make_shared<TarvikPetMotion>();
    // On white, so that what the face draws stands out from where it draws nothing.
    views::TestHost first(views::View(TarvikOrbPetView{TarvikOrbState::idle, motion}).background(views::Color::white),
                          {190, 190});
    EXPECT_TRUE(motion->arrived.peek());
    EXPECT_LT(inkWithin(first.render(), {40, 30, 110, 110}, 1), 50) << "it starts from nothing";
    // The arrival springs in within a second, on its own curve, while breathing and orbiting go
    // on for seconds on theirs.
    first.advance(0.8);
    EXPECT_GT(inkWithin(first.render(), {40, 30, 110, 110}, 1), 8000) << "and has popped in";
    EXPECT_TRUE(first.isAnimating()) << "breathing goes on for ever";

    views::TestHost again(views::View(TarvikOrbPetView{TarvikOrbState::work, motion}).background(views::Color::white),
                          {190, 190});
    EXPECT_GT(inkWithin(again.render(), {40, 30, 110, 110}, 1), 8000) << "a motion that has arrived shows at once";

    // Five and a half seconds on, the orbit has carried the face 7 points right, past its own frame.
    first.advance(4.7);
    EXPECT_GT(inkWithin(first.render(), {166, 60, 8, 60}, 1), 20) << "the face is drawn whole, not cut at its frame";
    writeRender(first, "pet-face");
}

} // namespace tarvik::testing
