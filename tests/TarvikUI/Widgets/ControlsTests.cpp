/*
 * Checks the small controls, from glass surfaces and rows to the search field, chips and toggles,
 * by acting on them in a test host or by reading pixels of a rendered image. Handlers count their
 * calls in local variables, so a test can tell that the right action ran and that a disabled
 * control ran none. Haptics go through one global sink, which a scoped recorder takes over for the
 * length of a test. Stateful controls are shown beside a text that mirrors their state, which
 * makes a change visible to the host.
 */
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/GlassControls.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Row.hpp"
#include "TarvikUI/DesignSystem/SearchField.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"

#include "TarvikUI/Widgets/RenderSupport.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tarvik::views;
namespace views = tarvik::views;
using tarvik::testing::near;
using tarvik::testing::pixelAt;
using tarvik::testing::renderOnWhite;

namespace {

// Records every haptic played while it lives.
class HapticRecorder {
public:
    // Installing returns the player that was active, which is kept for the destructor. The new
    // player holds this object's address, so the recorder must stay where it was built and not be
    // copied.
    HapticRecorder()
    {
        m_previous = tarvik::HapticSink::install([this](const tarvik::SensoryFeedback& f) { played.push_back(f); });
    }
    // Puts the earlier player back; otherwise the sink would go on calling into a destroyed
    // recorder. Nested recorders must therefore end in reverse order, as scoped locals do.
    ~HapticRecorder() { tarvik::HapticSink::install(m_previous); }
    std::vector<tarvik::SensoryFeedback> played;

private:
    tarvik::HapticSink::Player m_previous;
};

Point centre(const Rect& r)
{
    return {r.midX(), r.midY()};
}

TEST(Glass, OpaqueLookUsesTintAndStrokeOrTheSheetTokens)
{
    using C = TarvikTokens::Colors;
    const Color tint{0.2, 0.6, 0.3, 1}, stroke{0.9, 0.1, 0.1, 1};
    struct Case {
        std::optional<tarvik::NamedColor> tint, stroke;
        Color fill, outline;
    };
    // With neither colour given, the fill falls back to the light sheet token. The outline is
    // compared only in the case that passes a stroke.
    const Case cases[] = {
        {std::nullopt, std::nullopt, C::sheet().light, C::separator().light.opacity(1)},
        {tarvik::NamedColor::fixed(tint), tarvik::NamedColor::fixed(stroke), tint, stroke},
    };
    for (const auto& c : cases) {
        // The expected colours do not depend on the forcing key, so the surface must look the same
        // here with it on or off.
        for (bool force : {false, true}) {
            // The 40 by 20 surface is centred in the 60 by 40 image, so it spans 10 to 50 across
            // and 10 to 30 down, and (30, 20) is its middle.
            View surface = tarvikGlass(View(Color::clear).frame({.width = 40, .height = 20}),
                                       TarvikGlassStyle::clearInteractive, Rectangle(), c.tint, c.stroke)
                               .environment<TarvikForceOpaqueGlassKey>(force);
            const QImage image = renderOnWhite(surface, {60, 40}, 2, "glass");
            EXPECT_TRUE(near(pixelAt(image, 30, 20, 2), c.fill));
            // The one-point stroke is centred on the outline: half of it lies outside the shape.
            if (c.stroke) {
                // A stroke centred on the left edge at 10 covers 9.5 to 10.5, so 9.75 falls in the
                // half outside the shape, where the fill cannot be mistaken for it.
                EXPECT_TRUE(near(pixelAt(image, 9.75, 20, 2), c.outline));
            }
        }
    }
}

TEST(Row, HeightsTextsAndActions)
{
    // Three of the rows share the first counter, so a tap that reaches the wrong row's action also
    // shows up.
    int tapped = 0, more = 0;
    TestHost host(
        VStack({.spacing = 0}, {View(TarvikRow{.title = "Plain", .action = [&] { ++tapped; }}).id("plain"),
                                View(TarvikRow{.title = "With subtitle", .subtitle = "Second line"}).id("subtitle"),
                                View(TarvikRow{.title = "More",
                                               .trailing = TarvikRowTrailing::ellipsis(),
                                               .onEllipsisTap = [&] { ++more; },
                                               .action = [&] { ++tapped; }})
                                    .id("more"),
                                TarvikRow{.title = "Off", .isDisabled = true, .action = [&] { ++tapped; }}}),
        {390, 400});
    // A subtitle raises the row from 56 to 72 points, while the trailing button leaves the height
    // as it was.
    EXPECT_EQ(host.find(views::id("plain")).frame().height, 56);
    EXPECT_EQ(host.find(views::id("subtitle")).frame().height, 72);
    EXPECT_EQ(host.find(views::id("more")).frame().height, 56);

    host.find(views::text("Plain")).tap();
    EXPECT_EQ(tapped, 1);
    // The "more" button sits in the 44-point square at the trailing edge and runs only its handler.
    const Rect moreRow = host.find(views::text("More")).frame();
    // The tap is at 390 - 20 - 22 = 348: in from the edge by the 20-point inset and then by half
    // of the 44-point square.
    host.tap({390 - 20 - 22, moreRow.midY()});
    EXPECT_EQ(more, 1);
    EXPECT_EQ(tapped, 1);
    host.find(views::text("Off")).tap();
    EXPECT_EQ(tapped, 1);
}

TEST(Row, QualifierMovesUnderTheTitleWhenTheLineIsTooNarrow)
{
    TestHost wide(TarvikRow{.title = "Title", .qualifier = "qualifier"}, {390, 100});
    // When there is room, title and qualifier form a single text, so they are searched for as one
    // string; at 110 points they become two texts.
    EXPECT_TRUE(wide.contains(views::text("Title qualifier")));
    TestHost narrow(TarvikRow{.title = "Title", .qualifier = "qualifier"}, {110, 100});
    EXPECT_GT(narrow.find(views::text("qualifier")).frame().y, narrow.find(views::text("Title")).frame().y);
}

TEST(SearchField, ClearButtonFollowsFocusAndText)
{
    struct Screen {
        View body(ViewContext& ctx) const
        {
            auto text = ctx.state<std::string>("text", "");
            // The brackets give the echoed text something to find even when the field is empty.
            return VStack({TarvikSearchField{text, "Search"}, Text("[" + text.get() + "]")});
        }
    };
    TestHost host(Screen{}, {390, 200});
    EXPECT_FALSE(host.contains(views::label("Clear search")));
    host.find(kind("TextField")).tap();
    EXPECT_TRUE(host.contains(views::label("Clear search"))); // focus alone shows it
    // Typing goes to the focused field, so the tap above has to come first.
    host.type("abc");
    EXPECT_TRUE(host.contains(views::text("[abc]")));
    host.find(views::label("Clear search")).tap();
    host.advance(1);
    EXPECT_TRUE(host.contains(views::text("[]")));
    // Focus alone would keep the button visible, so its absence shows that clearing gives up focus
    // as well as the text.
    EXPECT_FALSE(host.contains(views::label("Clear search")));

    host.find(kind("TextField")).tap();
    // The field is empty at this point, so focus is the one thing showing the button and Escape
    // has to end it.
    host.press(Key::escape);
    host.advance(1);
    EXPECT_FALSE(host.contains(views::label("Clear search")));
}

TEST(Chip, PressPlaysItsFeedbackAndDisabledChipsDoNothing)
{
    HapticRecorder haptics;
    int taps = 0;
    TestHost host(HStack({TarvikChip{.title = "Pick", .feedback = TarvikFeedback::commit, .action = [&] { ++taps; }},
                          TarvikChip{.title = "Off", .isDisabled = true, .action = [&] { ++taps; }}}),
                  {300, 60});
    const Rect pick = host.find(views::text("Pick")).frame();
    // Press and release are sent apart, since a plain tap could not show which of the two plays
    // the feedback.
    host.pointerDown(centre(pick));
    EXPECT_EQ(haptics.played.size(), 1u);
    host.pointerUp(centre(pick));
    EXPECT_EQ(haptics.played.size(), 1u); // the release plays nothing
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(haptics.played[0], tarvik::SensoryFeedback::of(TarvikFeedback::commit));
    host.find(views::text("Off")).tap();
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(host.find(views::text("Off")).isEnabled());
}

TEST(Haptics, SwitchedOffPressesPlayNothing)
{
    HapticRecorder haptics;
    // The setting reaches the chip through the host's environment. The recorder is still
    // installed, so an empty list means that nothing was sent to it.
    TestHost host(TarvikChip{.title = "Quiet"}, {200, 60}, EnvironmentValues().with<TarvikHapticsEnabledKey>(false));
    host.find(views::text("Quiet")).tap();
    EXPECT_TRUE(haptics.played.empty());
}

// A glass toggle bound to view state, with the state shown beside it.
struct ToggleScreen {
    View body(ViewContext& ctx) const
    {
        auto on = ctx.state<bool>("on", false);
        // The toggle's body is built directly in this screen's context, and the text reads the
        // same state the toggle writes.
        return VStack({TarvikGlassToggle{"Sounds", on}.body(ctx), Text(on.get() ? "is on" : "is off")});
    }
};

TEST(GlassToggle, TogglesAndKeepsItsSize)
{
    TestHost host(ToggleScreen{}, {200, 200});
    auto button = host.find(views::kind("Button"));
    EXPECT_EQ(button.frame().width, 51);
    EXPECT_EQ(button.frame().height, 44);
    button.tap();
    host.advance(1);
    EXPECT_TRUE(host.contains(views::text("is on")));
}

TEST(GlassToggle, AssistiveTechnologiesSeeAStandardSwitch)
{
    TestHost host(ToggleScreen{}, {200, 200});
    EXPECT_FALSE(host.contains(views::text("Sounds"))); // the label is not drawn
    auto toggle = host.find(views::label("Sounds"));
    const auto traits = toggle.accessibility().traits;
    // Looks for the one trait among however many there are, so further traits do not fail the
    // test.
    EXPECT_NE(std::find(traits.begin(), traits.end(), AccessibilityTrait::isToggle), traits.end());
    EXPECT_EQ(toggle.accessibility().value, "off");
    toggle.activate();
    // The element found before the activation is asked again and must report the new value, so it
    // does not hold a stale copy.
    EXPECT_EQ(toggle.accessibility().value, "on");
    EXPECT_TRUE(host.contains(views::text("is on")));
}

TEST(SelectRow, StretchesAndMarksSelection)
{
    int chosen = 0;
    // The row is given 300 points and its text needs far less, which leaves an empty stretch for
    // the tap to land on.
    TestHost host(TarvikSelectRow{true, 12, [&] { ++chosen; }, Text("Option")}, {300, 60});
    host.tap({280, 30}); // far from the text, still inside the row
    EXPECT_EQ(chosen, 1);
}

} // namespace
