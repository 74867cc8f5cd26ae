/*
 * Hosts the two dialog rows that report an agent's work and checks their layout, accessibility and
 * motion while their inputs change. Each stage holds tracked values and a host whose page reads
 * them in its body, so setting a value updates the row already on screen. The tests then either
 * advance one frame, to catch an animation as it starts, or advance time, to see where it settles.
 * Most cases run with and without reduced motion.
 */
#include "RowTesting.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/WorkPulse.hpp"
#include "TarvikUI/Dialog/AgentMadeRow.hpp"
#include "TarvikUI/Dialog/ToolRunningRow.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace tarvik::testing {

namespace {

using namespace views;
using namespace dialogrows;

// A made row whose focus the test moves while it is on screen.
struct MadeRowStage {
    Tracked<bool> focused;
    // Declared after the tracked value, so it is destroyed first and the page never outlives what
    // it reads.
    std::unique_ptr<TestHost> host;

    MadeRowStage(bool startFocused, bool reduceMotion) : focused(startFocused)
    {
        // The page points back at its stage, so a stage must stay at one address while its host
        // lives.
        struct Page {
            MadeRowStage* stage;
            View body() const
            {
                return VStack({View(TarvikAgentMadeRow("Made the **Home** screen", stage->focused.get())), Spacer()});
            }
        };
        host = std::make_unique<TestHost>(View(Page{this}), Size{390, 300}, motionSetting(reduceMotion));
    }
    // Looks the row up anew on each call, by its spoken sentence. That sentence holds the title
    // without its asterisks, so a lookup that succeeds also shows the markup was stripped for
    // accessibility.
    Element row() { return host->find(label(TarvikL10n::s("agent.made.a11y", {"Made the Home screen"}))); }
};

// A tool row whose inputs the test changes while it is on screen.
struct ToolRowStage {
    Tracked<bool> done;
    Tracked<std::optional<std::string>> summary;
    TarvikTool tool;
    std::unique_ptr<TestHost> host;

    ToolRowStage(TarvikTool tool, bool startDone, std::optional<std::string> startSummary, bool reduceMotion)
        : done(startDone), summary(std::move(startSummary)), tool(tool)
    {
        struct Page {
            ToolRowStage* stage;
            View body() const
            {
                return VStack(
                    {View(TarvikToolRunningRow(stage->tool, stage->done.get(), stage->summary.get())), Spacer()});
            }
        };
        host = std::make_unique<TestHost>(View(Page{this}), Size{390, 400}, motionSetting(reduceMotion));
    }
    // Built from the current value of done, so lookups through it follow the row when a test
    // switches between running and done.
    std::string sentence() const
    {
        return TarvikL10n::s(done.get() ? "tool.done" : "tool.running", {tarvik::localizedName(tool)});
    }
    // Searches again on each call, because the sentence it looks for changes with done.
    const detail::AnimatedChannel* pulse() { return channelAround(host->find(text(sentence())), "opacity"); }
};

} // namespace

TEST(TarvikAgentMadeRow, TheItemInFocusIsRingedAndToldToUpdateOften)
{
    for (const bool focused : {false, true}) {
        MadeRowStage stage(focused, false);
        const Element row = stage.row();
        const auto traits = row.accessibility().traits;
        // Counting instead of searching also catches the trait being added twice.
        EXPECT_EQ(std::count(traits.begin(), traits.end(), AccessibilityTrait::updatesFrequently), focused ? 1 : 0);
        EXPECT_EQ(stage.host->accessibilityElements().size(), 1u) << "one element, the title read inside a sentence";
        // The title's words are drawn as rich text, past the 19-point mark and 12 points of spacing.
        const Element words = stage.host->find(textContaining("Home"));
        // The ring insets the content by 8: the words start 8 + 19 + 12 = 39 points in when
        // focused, and 31 when not.
        EXPECT_DOUBLE_EQ(words.frame().x - row.frame().x, (focused ? 8 : 0) + 19 + 12);
        EXPECT_FALSE(stage.host->contains(textContaining("**")));
        EXPECT_EQ(stage.host->isAnimating(), focused) << "only the mark in progress turns";
        stage.host->tap({row.frame().midX(), row.frame().midY()});
        EXPECT_EQ(stage.row().frame(), row.frame()) << "a tap changes nothing";
    }
}

TEST(TarvikAgentMadeRow, TheRingLeavesWithTheSnapOrTheReducedMotion)
{
    for (const bool reduceMotion : {false, true}) {
        MadeRowStage stage(true, reduceMotion);
        stage.focused.set(false);
        // One frame is enough to start the move without finishing it, so the channel can be
        // inspected while active.
        stage.host->frame();
        const auto* moving = channelAround(stage.host->find(textContaining("Home")), "x");
        ASSERT_NE(moving, nullptr);
        EXPECT_TRUE(moving->active);
        // Resolving with the same flag as the host gives the expected animation for both passes of
        // the loop.
        EXPECT_EQ(moving->animation, TarvikMotion::resolve(TarvikMotion::snap, reduceMotion));
        stage.host->advance(1);
        // The words have gone from 39 to 31 points in, whichever animation took them there.
        EXPECT_DOUBLE_EQ(stage.host->find(textContaining("Home")).frame().x - stage.row().frame().x, 19 + 12);
    }
}

TEST(TarvikToolRunningRow, PulsesWhileRunningWithMotionAndSettlesWhenDone)
{
    // Only one of the four combinations pulses: still running, and motion not reduced.
    const struct {
        bool done;
        bool reduceMotion;
        bool pulses;
    } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(::testing::Message() << "done " << entry.done << " reduce " << entry.reduceMotion);
        ToolRowStage stage(TarvikTool::docs, entry.done, std::nullopt, entry.reduceMotion);
        auto& host = *stage.host;
        // This is the value the channel is heading for, so it can be checked before any time has
        // passed.
        EXPECT_EQ(stage.pulse()->to, entry.pulses ? TarvikToolRunningRow::pulseOpacity : 1.0);
        host.advance(0.9);
        // At this moment a pulsing row must be near its low opacity and still animating, so
        // reaching that value does not end the pulse.
        EXPECT_EQ(host.isAnimating(), entry.pulses);
        EXPECT_NEAR(shownOpacity(host.find(text(stage.sentence()))),
                    entry.pulses ? TarvikToolRunningRow::pulseOpacity : 1.0, 0.01);

        // Done stops the pulse at full opacity; running again starts it once more.
        stage.done.set(true);
        // For the two cases that began done, setting it again changes nothing and the row must
        // stay still at full opacity.
        host.advance(3);
        EXPECT_FALSE(host.isAnimating());
        EXPECT_EQ(shownOpacity(host.find(text(stage.sentence()))), 1.0);
        stage.done.set(false);
        host.frame();
        const bool pulsesAgain = !entry.reduceMotion;
        // Both halves must hold for a pulse: the breathing animation is set and it is running.
        // With reduced motion it is enough that either is missing.
        EXPECT_EQ(stage.pulse()->animation == TarvikWorkPulse::breath() && stage.pulse()->active, pulsesAgain);
        host.advance(0.9);
        EXPECT_EQ(host.isAnimating(), pulsesAgain);
    }
}

TEST(TarvikToolRunningRow, NamesTheToolAndShowsOnlyASummaryWithText)
{
    ToolRowStage stage(TarvikTool::docs, false, std::nullopt, true);
    auto& host = *stage.host;
    EXPECT_EQ(std::string(tarvik::symbol(TarvikTool::docs)), "doc.text.fill");
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("tool.running", {tarvik::localizedName(TarvikTool::docs)}))));
    EXPECT_EQ(host.findAll(kind("Symbol")).size(), 1u);
    const std::string longSummary = "A two-page brief on the habit tracker: its screens, the collection of habits, "
                                    "the reminders and how a streak is counted from one day to the next";
    // An empty string counts as no summary: it is a present value, yet the row must show one text,
    // as for none. Testing only whether the optional is set would give two.
    const struct {
        std::optional<std::string> summary;
        std::size_t texts;
    } cases[] = {{std::nullopt, 1}, {"", 1}, {"Three sections", 2}, {longSummary, 2}};
    for (const auto& entry : cases) {
        // All four summaries pass through the same row in turn, so this also covers changing one
        // in place. The long one comes last because the wrapping check after the loop needs it on
        // screen.
        stage.summary.set(entry.summary);
        host.advance(1);
        EXPECT_EQ(host.findAll(kind("Text")).size(), entry.texts) << entry.summary.value_or("(none)");
        const auto elements = host.accessibilityElements();
        ASSERT_EQ(elements.size(), 1u) << "glyph, sentence and summary are read together";
        // The summary is dereferenced only where two texts are expected, and in those cases it is
        // set.
        EXPECT_EQ(elements.front().accessibility().label,
                  entry.texts == 2 ? stage.sentence() + ", " + *entry.summary : stage.sentence());
    }
    EXPECT_GT(host.find(text(longSummary)).frame().height, 2 * 17) << "a long summary wraps";
    stage.done.set(true);
    host.advance(1);
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("tool.done", {tarvik::localizedName(TarvikTool::docs)}))));
}

TEST(TarvikToolRunningRow, AnArrivingSummaryFadesInFromAbove)
{
    // Starting done keeps the work pulse from changing the opacity of what is drawn, while motion
    // stays on so the arrival can be seen.
    ToolRowStage stage(TarvikTool::docs, true, std::nullopt, false);
    auto& host = *stage.host;
    // The same scale is handed to inkWithin below; the two must agree for the rectangle to cover
    // the right pixels.
    host.setScale(2);
    // A linear second makes the advance of 0.5 below exactly the midpoint.
    withAnimation(Animation::linear(1), [&] { stage.summary.set("Three sections"); });
    host.frame();
    const Rect place = host.find(text("Three sections")).frame();
    // The lower half of where the summary settles: empty while it is still half its height above.
    const Rect lowerHalf{place.x, place.y + place.height / 2, place.width, place.height / 2};
    host.advance(0.5);
    const int halfway = inkWithin(host.render(), lowerHalf, 2);
    // Brings the total to 1.5, past the end of the one-second animation.
    host.advance(1);
    const int settled = inkWithin(host.render(), lowerHalf, 2);
    // Makes sure the settled text really leaves ink in the region. With 200 inked pixels settled,
    // for example, the halfway picture must have fewer than 50.
    EXPECT_GT(settled, 20);
    EXPECT_LT(halfway, settled / 4) << "halfway the summary is still above its place";
}

} // namespace tarvik::testing
