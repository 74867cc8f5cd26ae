/*
 * Checks the sample universes first as plain data and then as drawn panes. The data tests build
 * the samples from different brains and ask for work under a clock moved by hand, comparing the
 * universes before and after. The drawing test puts the same samples behind three panes, renders
 * them in the light and the dark scheme, and reads single pixels to see that the chosen things are
 * filled. The panes share one samples object, and their choices are given as starting state, so
 * nothing has to be tapped.
 */
#include "TarvikMacApp/OrbWindow/SampleUniverses.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/WorldScreen/LivingPane.hpp"
#include "TarvikUI/WorldScreen/SimulatePane.hpp"
#include "TarvikUI/WorldScreen/UniversePane.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>

using namespace tarvik::views;

TEST(SampleUniverses, ThreeVersionsOfTheOpenBrainOrOfTheSampleWithACheckThatMissedOnePart)
{
    // A brain with parts and ties of its own, so the samples can be built from it and not from the
    // built-in one.
    TarvikBrain opened;
    opened.name = "Opened";
    for (const char* id : {"a", "b", "c", "d", "e"})
        opened.components.push_back({.id = id, .name = id});
    opened.edges = {{.from = "a", .to = "b"}, {.from = "c", .to = "b"}};
    // A brain without parts is treated like no brain at all: its name `Empty` is dropped and the
    // sample `Notes` takes its place.
    const struct {
        std::optional<TarvikBrain> brain;
        std::string name;
    } cases[] = {{std::nullopt, "Notes"}, {TarvikBrain{.name = "Empty"}, "Notes"}, {opened, "Opened"}};
    for (const auto& entry : cases) {
        const TarvikSampleUniverses samples(entry.brain);
        EXPECT_EQ(samples.brain().name, entry.name);
        const auto& universes = samples.universes.peek();
        ASSERT_EQ(universes.size(), 3u);
        // The first universe is the brain as it stands; the other two must really differ from it,
        // or there would be nothing to compare.
        EXPECT_EQ(universes[0].brain, samples.brain());
        EXPECT_NE(universes[1].brain, samples.brain());
        EXPECT_NE(universes[2].brain, samples.brain());
        // The same counts hold for the sample and for the opened brain, so the check is made from
        // whichever brain is in use.
        EXPECT_EQ(samples.lastCheck().hit().size(), 2u);
        EXPECT_EQ(samples.lastCheck().missed().size(), 1u);
        EXPECT_EQ(samples.lastCheck().overreach().size(), 1u);
    }
}

TEST(SampleUniverses, WorkAskedForKeepsTheStateAsAStepLabelledWithTheIntent)
{
    tarvik::ManualClock clock(tarvik::Date{1000});
    TarvikSampleUniverses samples(std::nullopt, clock);
    const auto before = samples.universes.peek();
    clock.advance(60);
    samples.advance("fewer-ties", "Merge the two stores", clock);
    samples.advance("fewer-ties", "Split the editor", clock);
    // An unknown id changes nothing: there are still three universes, the first two are equal to
    // before, and the third has only the two steps asked for by its own id.
    samples.advance("no-such-universe", "Anything", clock);
    const auto& after = samples.universes.peek();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    ASSERT_EQ(after[2].history.size(), before[2].history.size() + 2);
    EXPECT_EQ(after[2].history.back().label, "Split the editor");
    // The clock started at 1000 and was moved by 60 before the work was asked for, so 1060 shows
    // that the step takes its time from the clock handed in.
    EXPECT_EQ(after[2].history.back().takenAt, tarvik::Date{1060});
    // The step keeps the brain as it was, and the universe's own brain is unchanged too: asking
    // for work records a state and does not alter the design.
    EXPECT_EQ(after[2].history.back().brain, before[2].brain);
    EXPECT_EQ(after[2].brain, before[2].brain);
}

namespace sampleuniversetests {

// The three panes over the samples as the world screen's scroll area holds them, on the canvas.
struct PanesOverSamples {
    std::shared_ptr<TarvikSampleUniverses> samples;
    // 0 is the simulate pane, 1 the universes, and any other value the living pane. The test's
    // `names` follow the same order.
    int pane;

    View body(ViewContext& context) const
    {
        // The starting values choose a failing part, a number of users and an unfolded part, so
        // the first drawing already has something chosen to look for.
        const auto failurePoint = context.state<std::optional<std::string>>("failurePoint", std::string("sync"));
        const auto users = context.state<int>("users", 10000);
        const auto part = context.state<std::optional<std::string>>("part", std::string("store"));
        const auto advancing = context.state<std::optional<TarvikUniverse>>("advancing");
        // Each branch is wrapped in `View` because the panes are different types and the
        // conditional needs a single one.
        View shown = pane == 0
                         ? View(TarvikWorldSimulatePane{samples->brain(), samples->lastCheck(), failurePoint, users})
                     : pane == 1 ? View(TarvikWorldUniversePane{samples->universes.get(), advancing})
                                 : View(TarvikWorldLivingPane{samples->brain(), part});
        return ScrollView(shown.padding(EdgeInsets{.top = 0, .leading = 20, .bottom = 92, .trailing = 20}))
            .background(TarvikTokens::Colors::canvas().resolved(context.env<ColorSchemeKey>()));
    }
};

// Channels run from 0 to 1, so 0.03 allows a difference of 7 steps out of 255 but not 8. Opacity
// is not compared.
bool sameColour(const QColor& drawn, const Color& expected)
{
    return std::abs(drawn.redF() - expected.r) < 0.03 && std::abs(drawn.greenF() - expected.g) < 0.03 &&
           std::abs(drawn.blueF() - expected.b) < 0.03;
}

} // namespace sampleuniversetests

TEST(SampleUniverses, EachPaneOverTheSamplesDrawsItsChosenThingsFilledInBothSchemes)
{
    using sampleuniversetests::PanesOverSamples;
    const auto samples = std::make_shared<TarvikSampleUniverses>(std::nullopt);
    const char* names[] = {"simulate", "universes", "living"};
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const std::string schemeName = scheme == ColorScheme::dark ? "dark" : "light";
        for (int pane = 0; pane < 3; ++pane) {
            SCOPED_TRACE(std::string(names[pane]) + " " + schemeName);
            TestHost host(View(PanesOverSamples{samples, pane}), {430, 1500},
                          EnvironmentValues().with<ColorSchemeKey>(scheme));
            // Pictures are written only when the variable names a folder; the checks below run
            // either way.
            if (const char* folder = std::getenv("TARVIK_SHOTS")) {
                ASSERT_TRUE(
                    host.writePng(std::string(folder) + "/world-" + names[pane] + "-" + schemeName + ".png", 2));
            }
            host.setScale(2);
            const QImage image = host.render();
            // What is chosen is filled with the inverse colour: the failing part's chip, the 10K
            // button, a work button; the unfolded part shows its facets.
            const Color inverse = TarvikTokens::Colors::inverse().resolved(scheme);
            // Collects the labels whose surroundings must be filled. The living pane adds none, so
            // for it the loop at the end has nothing to do and its texts are the whole check.
            std::vector<Rect> filled;
            if (pane == 0) {
                filled = {host.find(text("Sync service")).frame(), host.find(text("10K")).frame()};
                EXPECT_TRUE(host.contains(text("Let people sign in with a passkey")));
            } else if (pane == 1) {
                filled = {host.findAll(text(TarvikL10n::s("world.universes.work"))).front().frame()};
                EXPECT_TRUE(host.contains(text(TarvikL10n::s("world.universes.why", {"As it stands"}))));
            } else {
                EXPECT_TRUE(host.contains(text(TarvikL10n::s("world.facet.runtime"))));
                EXPECT_TRUE(host.contains(text("Keeps the notes on the device.")));
            }
            // Samples 4 units left of the label, beside the letters but still on the fill. The
            // image is drawn at twice the size, so a label at x 100 with its middle at y 50 is
            // read at pixel (192, 100).
            for (const Rect& frame : filled)
                EXPECT_TRUE(sampleuniversetests::sameColour(
                    image.pixelColor(int((frame.x - 4) * 2), int(frame.midY() * 2)), inverse));
        }
    }
}
