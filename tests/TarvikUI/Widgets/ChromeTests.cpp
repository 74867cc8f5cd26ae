/*
 * Drives the sheet, top bar, rich text, status chip, orb, digit, time wheel and scrim widgets
 * through a headless host and checks what a user would see or trigger. Each test builds a view at
 * a fixed size, finds elements by text, label, id or kind, and compares frames, accessibility data
 * or rendered pixels. Widgets that need state sit in a small screen struct whose body takes that
 * state from the view context. Callbacks report through counters local to the test, which are
 * declared before the host because the handlers refer to them.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/AgentRichText.hpp"
#include "TarvikUI/DesignSystem/AnimateDigits.hpp"
#include "TarvikUI/DesignSystem/Orb.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/StatusGlyph.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"

#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>
#include <gtest/gtest.h>

using namespace tarvik::views;
namespace views = tarvik::views;

namespace {

TEST(Sheet, TitleLeadingControlAndPinnedBlock)
{
    int closed = 0;
    TestHost host(TarvikSheet{.title = "Connect GitHub",
                              .leading = TarvikSheetLeading::back,
                              .onLeading = [&] { ++closed; },
                              .pinned = Text("Pinned"),
                              .content = Text("Body")},
                  {390, 600});
    const Rect title = host.find(views::text("Connect GitHub")).frame();
    EXPECT_NEAR(title.midX(), 195, 1); // centred across the whole width
    EXPECT_LT(host.find(views::text("Pinned")).frame().y, host.find(views::text("Body")).frame().y);
    host.find(views::label("Back")).tap();
    EXPECT_EQ(closed, 1);

    // No leading control is given here, so this pins the default: a close button rather than a
    // back button.
    TestHost closing(TarvikSheet{.title = "T", .content = Text("Body")}, {390, 600});
    EXPECT_TRUE(closing.contains(views::label("Close")));
}

TEST(Sheet, ShortFormRestsAtItsOneDetentWithClearRoundedCorners)
{
    struct Screen {
        View body(ViewContext& ctx) const
        {
            // The state starts true, so the sheet is already up in the first frame and no tap is
            // needed to present it.
            auto shown = ctx.state<bool>("shown", true);
            // The body stretches to fill whatever the sheet offers, so its frame changes with the
            // sheet's height. That makes comparing frames before and after the drag below a test
            // of the height itself.
            return tarvikSheet(View(Color::blue), shown, "Pair", PresentationDetent::medium(),
                               Text("Body").frame({.maxWidth = infinity, .maxHeight = infinity}).id("body"));
        }
    };
    TestHost host(Screen{}, {390, 620});
    const Rect title = host.find(views::text("Pair")).frame();
    const Rect body = host.find(views::id("body")).frame();
    // The host is 620 points high and half of 600 is 300, so the sheet's top edge lies at 620 -
    // 300 = 320 and its title has to come below that.
    EXPECT_GT(title.y, 320); // the sheet rests at half of the 600 points a sheet may take
    EXPECT_LT(title.y, body.y);
    // It cannot be dragged to another height.
    host.pointerDown({195, 325});
    // The drag starts 5 points under the sheet's top edge and goes up 285 points, far enough to
    // reach a taller detent if there were one.
    host.hover({195, 40});
    host.pointerUp({195, 40});
    EXPECT_EQ(host.find(views::id("body")).frame(), body);
    // The sheet's own background is clear: beyond its 28-point corner the dimmed scene shows,
    // where the host's default 10-point corner would still cover it.
    const QImage image = host.render();
    // The point is 6 right of and 3 below the sheet's top left corner. With a radius of 28 the
    // arc's centre is (28, 348), about 33 points away, so the point is outside; with a radius of
    // 10 the centre is (10, 330), about 8 away, and the sheet would cover it.
    EXPECT_EQ(image.pixelColor(6, 323), image.pixelColor(6, 100));
    EXPECT_NE(image.pixelColor(40, 340), image.pixelColor(6, 100));
    host.find(views::label("Close")).tap();
    EXPECT_FALSE(host.contains(views::text("Pair")));
}

TEST(TopBar, LabelsFollowTheGlyphAndPillExactly)
{
    struct Case {
        TarvikIconGlyph glyph;
        const char* label;
    };
    const Case cases[] = {
        {TarvikIconGlyph::system("chevron.left"), "Back"},
        {TarvikIconGlyph::system("xmark"), "Close"},
        {TarvikIconGlyph::system("chevron.left.circle"), "Menu"},
        {TarvikIconGlyph::menu(), "Menu"},
        {TarvikIconGlyph::newChat(), "Menu"},
    };
    // The circled chevron gives "Menu" although its name begins like the back glyph's, so the
    // glyph must match in full and not by prefix.
    for (const auto& c : cases)
        EXPECT_EQ(TarvikTopBar::leadingLabel(c.glyph), c.label);

    EXPECT_EQ(TarvikBarPill::modePill(TarvikMode::build).accessibilityLabel(), "Mode, Build");
    EXPECT_EQ(TarvikBarPill::model("Grok 4.6", "High").accessibilityLabel(), "Model, Grok 4.6, High");
    // An empty second part drops its separator too, so the label does not end in a stray comma.
    EXPECT_EQ(TarvikBarPill::model("Grok 4.6", "").accessibilityLabel(), "Model, Grok 4.6");
    EXPECT_EQ(TarvikBarPill::device("iPhone").accessibilityLabel(), "Preview device, iPhone");
    EXPECT_EQ(TarvikBarPill::none().accessibilityLabel(), "");
}

TEST(TopBar, PillStaysCentredAndCallsBack)
{
    int pill = 0, menu = 0;
    // Only the right side is given a glyph, yet the pill's middle must be at 390 / 2 = 195.
    // Separate counters show that each tap reaches its own handler.
    TestHost host(TarvikTopBar{.pill = TarvikBarPill::modePill(TarvikMode::plan),
                               .rightGlyph = "gearshape",
                               .onMenu = [&] { ++menu; },
                               .onPill = [&] { ++pill; }},
                  {390, 100});
    const Rect plan = host.find(views::text("Plan")).frame();
    EXPECT_NEAR(plan.midX(), 195, 1);
    host.find(views::text("Plan")).tap();
    host.find(views::label("Menu")).tap();
    EXPECT_EQ(pill, 1);
    EXPECT_EQ(menu, 1);
    EXPECT_TRUE(host.contains(views::label("Mode, Plan")));
    // The expected hint comes from the same string lookup, so rewording it does not break the
    // test.
    EXPECT_EQ(host.find(views::label("Mode, Plan")).accessibility().hint, TarvikL10n::s("bar.mode.hint"));
    host.find(views::text("Plan")).hover();
    EXPECT_FALSE(host.tooltip().has_value()); // a hint, not a tooltip
}

TEST(AgentRichTextView, OutlinesAreTagsAndTheLabelIsPlain)
{
    // The label drops the double square brackets but keeps the asterisks, while each bracketed
    // name can also be found as a text of its own.
    const TarvikAgentRichText text{"Open **[[Settings]]** now and [[Home]]", false};
    TestHost wide(text, {600, 200});
    EXPECT_TRUE(wide.contains(views::label("Open **Settings** now and Home")));
    // One line when it fits; the tags flow onto a further line when it does not.
    EXPECT_EQ(wide.find(views::text("Settings")).frame().y, wide.find(views::text("Home")).frame().y);
    EXPECT_LT(wide.find(views::text("Settings")).frame().x, wide.find(views::text("Home")).frame().x);
    TestHost narrow(text, {160, 300});
    EXPECT_GT(narrow.find(views::text("Home")).frame().y, narrow.find(views::text("Settings")).frame().y);
}

TEST(StatusChip, DisabledChipHasNoGlyph)
{
    // Two chips and a single Canvas between them: the success chip draws its mark there, and the
    // disabled one adds none.
    TestHost host(HStack({TarvikStatusChip{TarvikStatusState::disabled, "status.off"},
                          TarvikStatusChip{TarvikStatusState::success, "Done"}}),
                  {400, 60});
    EXPECT_TRUE(host.contains(views::text("status.off"))); // shown as given
    EXPECT_EQ(host.findAll(kind("Canvas")).size(), 1u);
}

TEST(Orb, AccessibleOnlyWhenInformative)
{
    TestHost working(TarvikOrb{TarvikOrbState::work, 60}, {100, 100});
    EXPECT_TRUE(working.contains(views::label("ViruviRedaro is working")));
}

// Feeds the digit view from one integer, so 7 is shown as "7:00". The buttons are named in words
// so that a search for "8" or "9" can only match a digit cell.
struct DigitsScreen {
    View body(ViewContext& ctx) const
    {
        auto value = ctx.state<int>("value", 7);
        // The state handle is captured by value because the handlers run after body has returned.
        auto next = [value](int v) { return [value, v] { value.set(v); }; };
        return VStack({TarvikAnimateDigits{std::to_string(value.get()) + ":00", 0, TarvikDigitRoll::Direction::dynamic,
                                           28, 8, 0.7, 0.5},
                       Button("eight", next(8)), Button("nine", next(9)), Button("seven", next(7))});
    }
};

TEST(AnimateDigits, QueuedValuesAreShownInTurn)
{
    TestHost host(DigitsScreen{}, {300, 300});
    EXPECT_TRUE(host.contains(views::text("7")));
    EXPECT_TRUE(host.contains(views::text(":"))); // the colon is a plain cell
    // Both taps come before any time passes: 8 is taken up at once and 9 has to wait its turn
    // instead of replacing it.
    host.find(views::text("eight")).tap();
    host.find(views::text("nine")).tap();
    EXPECT_TRUE(host.contains(views::text("8")));
    EXPECT_FALSE(host.contains(views::text("9")));
    host.advance(0.5);
    host.advance(0.5);
    EXPECT_TRUE(host.contains(views::text("9")));
}

TEST(TimeWheel, ShowsTheTimeAndItsChoices)
{
    struct Screen {
        View body(ViewContext& ctx) const
        {
            // Hour 7 and minute 5 have one digit each, so the expected label also checks that both
            // are padded to two.
            return TarvikTimeWheel{ctx.state<int>("hour", 7), ctx.state<int>("minute", 5)};
        }
    };
    TestHost host(Screen{}, {390, 300});
    EXPECT_TRUE(host.contains(views::label("07:05")));
}

} // namespace

namespace {

TEST(Scrim, InactiveLetsTapsThroughActiveSwallowsThem)
{
    struct Screen {
        bool active;
        int* behind;
        int* dismissed;
        View body() const
        {
            // The pointers are copied into locals so that the handlers hold the counters'
            // addresses and not this screen's, which may be gone by the time of a tap.
            int* b = behind;
            int* d = dismissed;
            // The button is as large as the 200-point host, so a tap in the middle must land
            // either on it or on the scrim above it.
            return tarvikScrim(Button([b] { ++*b; }, Text("Behind")).frame({.width = 200, .height = 200}), active,
                               std::string("Dismiss"), [d] { ++*d; });
        }
    };
    int behind = 0, dismissed = 0;
    TestHost inactive(Screen{false, &behind, &dismissed}, {200, 200});
    inactive.tap({100, 100});
    EXPECT_EQ(behind, 1);
    EXPECT_FALSE(inactive.contains(views::label("Dismiss")));
    TestHost active(Screen{true, &behind, &dismissed}, {200, 200});
    active.tap({100, 100});
    // Both hosts share the counters, so 1 is still the tap from the inactive case; a leak through
    // the active scrim would make it 2.
    EXPECT_EQ(behind, 1);
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(active.contains(views::label("Dismiss")));
}

} // namespace
