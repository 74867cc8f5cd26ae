/*
 * These tests cover the views that show an app inside the app: the drawn phone frame, the floating
 * plate with its buttons, the full-screen host that is pulled away, the row of output actions and
 * the preview card. Geometry is checked in numbers, drawing by reading single pixels or counting
 * ink, and behaviour by moving the host's clock and pointer by hand. The views with an app in them
 * share a store with the test, so changing the store's document must show on screen. The last test
 * composes the same pieces into pictures for both colour schemes.
 */
#include "../../TarvikViews/PixelTesting.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Sharing/FullscreenPreview.hpp"
#include "TarvikUI/Sharing/Immersive.hpp"
#include "TarvikUI/Sharing/OutputActions.hpp"
#include "TarvikUI/Sharing/Preview.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace previewTests {

using namespace tarvik::views;
using tarvik::testing::inkWithin;
using tarvik::testing::pixelAt;

// The tolerance only absorbs rounding in floating point. The name in what tells which of several
// rectangles failed.
void expectRect(const Rect& actual, const Rect& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-9) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-9) << what;
}

TEST(DeviceFrame, EveryMeasureFollowsTheWidthAndTheOpeningStaysOpen)
{
    // Taller or shorter than a phone, only the heights of the body and the opening change.
    for (const double height : {216.0, 150.0, 400.0}) {
        // The body starts at x 10, y 20 and is 100 wide. The opening lies 2.5 inside it on each
        // side, so it is 95 wide and 5 lower than the body, and its radius is 16 - 2.5 = 13.5. The
        // island is 30 wide and centred, 10 + (100 - 30) / 2 = 45, and its radius is half its
        // height of 8.5. None of these figures except the two heights depends on the height passed
        // in.
        const auto m = TarvikDeviceFrame::measures({10, 20, 100, height});
        expectRect(m.body, {10, 20, 100, height}, "body");
        EXPECT_NEAR(m.bodyRadius, 16, 1e-9);
        expectRect(m.opening, {12.5, 22.5, 95, height - 5}, "opening");
        EXPECT_NEAR(m.openingRadius, 13.5, 1e-9);
        expectRect(m.island, {45, 25.5, 30, 8.5}, "island");
        EXPECT_NEAR(m.islandRadius, 4.25, 1e-9);
    }
    // Without a width every measure that scales with it is zero, even with a height of 300. A
    // result that is not a number would fail the comparison as well.
    const auto none = TarvikDeviceFrame::measures({0, 0, 0, 300});
    EXPECT_EQ(none.bodyRadius + none.openingRadius + none.islandRadius + none.island.width + none.island.height, 0);

    // Filled by the even-odd rule: the ring and the island are painted, the opening shows through.
    const double scale = 2;
    // The white background makes the opening readable: where the frame paints nothing, the pixel
    // is white.
    ImageHost host(View(TarvikDeviceFrame().shape().fill(Color::black, FillStyle{.eoFill = true}))
                       .frame({.width = 100, .height = 216})
                       .background(View(Color::white)),
                   {100, 216}, scale);
    const QImage image = host.render();
    // Points are given in the view's own units. The ring covers x from 0 to 2.5, so 1.2 lies in
    // it. The island covers x from 35 to 65 and y from 5.5 to 14, so x 60 hits it at half its
    // height and x 25 misses it.
    EXPECT_EQ(pixelAt(image, 1.2, 108, scale), QColor(Qt::black)); // the ring
    EXPECT_EQ(pixelAt(image, 60, 9.75, scale), QColor(Qt::black)); // the island
    EXPECT_EQ(pixelAt(image, 50, 108, scale), QColor(Qt::white));  // the opening
    EXPECT_EQ(pixelAt(image, 25, 9.75, scale), QColor(Qt::white)); // beside the island
}

TEST(HUDPlate, IsDarkGlassUnlessTransparencyIsReducedOrGlassForcedOpaque)
{
    // Either setting alone is enough to turn the dark glass off.
    const struct {
        bool reduceTransparency;
        bool forceOpaque;
        bool dark;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        const double scale = 2;
        // The plate is 120 by 48 and gets 10 points of white around it, which fills the 140 by 68
        // host exactly.
        TestHost host(View(TarvikHUDPlate([] { return Text("HUD").frame({.width = 120, .height = 48}); }))
                          .padding(10)
                          .background(View(Color::white)),
                      {140, 68},
                      EnvironmentValues()
                          .with<ReduceTransparencyKey>(c.reduceTransparency)
                          .with<TarvikForceOpaqueGlassKey>(c.forceOpaque));
        host.setScale(scale);
        // The point lies at half the plate's height and 40 points left of its centre, so it reads
        // the surface and not the letters in the middle.
        const QColor surface = pixelAt(host.render(), 30, 34, scale);
        // Lightness runs from 0 to 255, so the test asks only for the darker half and not for an
        // exact colour.
        EXPECT_EQ(surface.lightness() < 128, c.dark) << c.reduceTransparency << c.forceOpaque;
    }
}

// Counts the taps that reach each of the two buttons; the callbacks hold it by reference, so it is
// declared before the host.
struct Taps {
    int run = 0, expand = 0;
};

TEST(PreviewHUD, TakesTapsUntilItFadesThreeSecondsAfterAppearing)
{
    for (const bool reduceMotion : {false, true}) {
        Taps taps;
        TestHost host(View(TarvikPreviewHUD{"iPhone 16", [&taps] { ++taps.run; }, [&taps] { ++taps.expand; }})
                          .frame({.maxWidth = infinity, .maxHeight = infinity})
                          .background(View(Color::white)),
                      {300, 80}, EnvironmentValues().with<ReduceMotionKey>(reduceMotion));
        // The rectangle spans the whole host, so ink left anywhere on the white ground is noticed.
        const Rect plate{0, 0, 300, 80};
        // At 2.9 seconds the plate is just short of its limit of three, so both buttons must still
        // work and the plate must still be drawn.
        host.advance(2.9);
        host.find(label("Run on device")).tap();
        host.find(label("Change preview size")).tap();
        EXPECT_EQ(taps.run, 1);
        EXPECT_EQ(taps.expand, 1);
        host.setScale(2);
        EXPECT_GT(inkWithin(host.render(), plate, 2), 100);
        // This brings the clock to 3.05 seconds, just past the limit.
        host.advance(0.15);
        // From now on the buttons take nothing, even while the plate fades.
        host.find(label("Run on device")).tap();
        // The count is still 1 from the earlier tap, so the second one was not taken.
        EXPECT_EQ(taps.run, 1);
        // With reduced motion the fade has to be over about a fifth of a second later, at 3.26
        // seconds. Otherwise the test allows two seconds before it asks for no ink at all.
        host.advance(reduceMotion ? 0.21 : 2);
        EXPECT_EQ(inkWithin(host.render(), plate, 2), 0) << reduceMotion;
    }
}

TEST(ImmersiveHost, APullFromTheTopStripMovesTheContentAndDismissesPastEightyPoints)
{
    const struct {
        Point from;
        Point to;
        double offsetWhileHeld;
        bool dismisses;
    } cases[] = {
        {{100, 10}, {100, 90}, 80, false},  // exactly 80 points down
        {{100, 10}, {100, 91}, 81, true},   // past 80 points
        {{100, 47}, {130, 200}, 153, true}, // just inside the strip
        {{100, 48}, {100, 300}, 0, false},  // starts below the strip
        {{100, 10}, {100, 21}, 0, false},   // 11 points is no drag
        {{100, 40}, {100, 5}, 0, false},    // upward
    };
    for (const auto& c : cases) {
        int dismissed = 0;
        TestHost host(
            View(TarvikImmersiveHost([&dismissed] { ++dismissed; }, [] { return View(Color::blue).id("immersed"); })),
            {390, 844});
        host.pointerDown(c.from);
        // The pointer stops halfway before it reaches the end, so the gesture sees a movement in
        // steps and not a single jump. A pull from 10 to 90 passes 50.
        host.pointerDrag({(c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2});
        host.pointerDrag(c.to);
        // The content follows only the downward part of the pull: from (100, 47) to (130, 200) it
        // moves by 200 - 47 = 153, and the 30 points sideways change nothing.
        EXPECT_NEAR(host.find(id("immersed")).frame().y, c.offsetWhileHeld, 1e-6) << c.from.y << "→" << c.to.y;
        host.pointerUp(c.to);
        EXPECT_EQ(dismissed, c.dismisses ? 1 : 0) << c.from.y << "→" << c.to.y;
        // The content returns to the top after a release in every case. That holds after a
        // dismissal too, because nothing here takes the host off the screen.
        host.advance(1.5);
        EXPECT_NEAR(host.find(id("immersed")).frame().y, 0, 1e-6);
    }
    int dismissed = 0;
    TestHost host(View(TarvikImmersiveHost([&dismissed] { ++dismissed; }, [] { return View(Color::blue); })),
                  {390, 844});
    // The escape key closes the host on its own, with no pull before it.
    host.press(Key::escape);
    EXPECT_EQ(dismissed, 1);
}

TEST(AgentOutputActions, TheThirdButtonFollowsWhatThePlatformsStackCanDo)
{
    const struct {
        TarvikPlatform platform;
        const char* third;
        const char* called;
    } cases[] = {
        {TarvikPlatform::ios, "Run", "run"},
        {TarvikPlatform::android, "Full screen", "preview"},
        {TarvikPlatform::web, "Publish", "publish"},
        {TarvikPlatform::expo, "Full screen", "preview"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        // Makes a callback that appends its own name, so a single list shows which callbacks ran,
        // how often and in what order.
        const auto record = [&calls](const char* name) { return [&calls, name] { calls.emplace_back(name); }; };
        TestHost host(View(TarvikAgentOutputActions{c.platform, record("preview"), record("code"), record("run"),
                                                    record("publish")}),
                      {390, 60});
        host.find(label("Preview")).tap();
        host.find(label("Code")).tap();
        host.find(label(c.third)).tap();
        // "Full screen" shares the callback of the preview button, so on Android the list reads
        // preview, code, preview. A callback that ran twice, or an extra one, would fail the
        // comparison.
        EXPECT_EQ(calls, (std::vector<std::string>{"preview", "code", c.called})) << c.third;
        // The three share the row's width.
        EXPECT_NEAR(host.find(label("Preview")).frame().width, host.find(label(c.third)).frame().width, 0.5);
    }
}

TEST(PreviewCard, ReportsEachButtonAndFramesTheAppByItsShape)
{
    const tarvik::testing::TarvikHome home;
    std::vector<std::string> calls;
    const auto record = [&calls](const char* name) { return [&calls, name] { calls.emplace_back(name); }; };
    // The null pointer stands for an app that has no store yet; the card then shows its
    // placeholder and its buttons still report.
    TestHost bare(View(TarvikPreviewCard{"Habit card", TarvikPreviewShape::app, true, nullptr, record("expand"),
                                         record("install"), record("share")}),
                  {390, 500});
    EXPECT_TRUE(bare.contains(text("Preview \u00B7 Habit card")));
    EXPECT_TRUE(bare.contains(text("No preview yet")));
    bare.find(label("Change preview size")).tap();
    bare.find(text("Install")).tap();
    bare.find(label("Share")).tap();
    EXPECT_EQ(calls, (std::vector<std::string>{"expand", "install", "share"}));
    // An app is at most 175 points wide and 330 high, in a phone's proportions.
    const Rect phone = bare.find(id("preview.device")).frame();
    // At the full width of 175 a phone would be about 379 high, so the height of 330 decides and
    // the width becomes 330 * 9 / 19.5, about 152.3.
    EXPECT_NEAR(phone.height, 330, 0.01);
    EXPECT_NEAR(phone.width, 330 * 9 / 19.5, 0.01);

    // The test keeps its own share of the store, so it can change the document after the card has
    // been shown.
    auto store = std::make_shared<TarvikAppStore>(TarvikAppExample::habitTracker());
    const std::string name = store->document.peek().name;
    for (const auto shape : {TarvikPreviewShape::site, TarvikPreviewShape::object}) {
        // The fixed width of 390 puts the middle at 195, where the frame must be centred for these
        // two shapes as well.
        TestHost host(View(TarvikPreviewCard{"Habit card", shape, false, store, [] {}, [] {}, [] {}})
                          .frame({.width = 390, .height = 400}),
                      {390, 400});
        EXPECT_TRUE(host.contains(text(name)));
        EXPECT_FALSE(host.contains(text("Install")));
        const Rect framed = host.find(id("preview.device")).frame();
        // The size is left open for these shapes; what must hold is the proportion of a phone, 9
        // to 19.5.
        EXPECT_NEAR(framed.width / framed.height, 9 / 19.5, 1e-3);
        EXPECT_NEAR(framed.midX(), 195, 0.5);
    }
    // The header follows the store's document.
    TestHost host(View(TarvikPreviewCard{"Habit card", TarvikPreviewShape::app, false, store, [] {}, [] {}, [] {}}),
                  {390, 500});
    // The document is copied, changed and put back whole. The assignment to the store is what the
    // card reacts to, and the short advance gives it time to draw the new name.
    TarvikAppDocument renamed = store->document.peek();
    renamed.name = "Streaks";
    store->document = renamed;
    host.advance(0.1);
    EXPECT_TRUE(host.contains(text("Streaks")));
}

// The framed app is laid out at the card's width, a phone's screen under 170 points wide: its tab
// bar still shows each tab's title on one line.
TEST(PreviewCard, TheAppsTabBarKeepsEachTitleOnOneLine)
{
    const tarvik::testing::TarvikHome home;
    auto store = std::make_shared<TarvikAppStore>(TarvikAppExample::groomingSalon());
    TestHost host(View(TarvikPreviewCard{"Salon", TarvikPreviewShape::app, false, store, [] {}, [] {}, [] {}}),
                  {390, 420});
    // The app fades in over the first frames after the card appears.
    host.advance(0.05);
    host.advance(1);
    const auto tabs = store->document.peek().tabScreens();
    // The loop below would pass without checking anything if there were no tabs, so the test first
    // insists on at least two.
    ASSERT_GE(tabs.size(), 2u);
    for (const auto& tab : tabs) {
        // Adds the tab's title to any failure in this round, since the checks themselves do not
        // name it.
        SCOPED_TRACE(tab.title);
        const Rect title = host.find(text(tab.title)).frame();
        EXPECT_LT(title.height, 20) << "one line";
        // The title needs more than 4 points for each character it holds, so one of 8 characters
        // has to be wider than 32. This catches a title that stays on one line only because it was
        // cut.
        EXPECT_GT(title.width, 4.0 * double(tab.title.size())) << "not cut short";
    }
    tarvik::testing::writeRender(host, "preview-card-tabs");
}

TEST(FullscreenDocumentPreview, ReportsTheCloseOnly)
{
    const tarvik::testing::TarvikHome home;
    auto store = std::make_shared<TarvikAppStore>(TarvikAppExample::habitTracker());
    int closed = 0;
    TestHost host(View(TarvikFullscreenDocumentPreview{store, "iPhone 16", [&closed] { ++closed; }}), {390, 844});
    host.advance(1);
    EXPECT_TRUE(host.contains(text("iPhone 16")));
    // The close button just reports. The preview does not remove itself, so the owner has to act
    // on the callback.
    host.find(label("Close preview")).tap();
    EXPECT_EQ(closed, 1);
}

TEST(PreviewScreens, RenderForALookInLightAndDark)
{
    const tarvik::testing::TarvikHome home;
    auto store = std::make_shared<TarvikAppStore>(TarvikAppExample::habitTracker());
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const std::string suffix = scheme == ColorScheme::dark ? "-dark" : "-light";
        const EnvironmentValues environment = EnvironmentValues().with<ColorSchemeKey>(scheme);
        // Pads the card and puts the canvas colour of the current scheme behind it, so that its
        // edges can be judged against the ground it normally lies on.
        const auto canvas = [&](View view) {
            return view.padding(16).background(View(TarvikTokens::Colors::canvas().resolved(scheme)));
        };
        {
            // Each picture has its own block, so its host is gone before the next one is made.
            TestHost host(canvas(View(TarvikPreviewCard{"Habit tracker", TarvikPreviewShape::app, true, store, [] {},
                                                        [] {}, [] {}})),
                          {390, 520}, environment);
            // The clock moves a short step first and a long one after it, as in the tab bar test,
            // so the app has faded in when the picture is taken.
            host.advance(0.05);
            host.advance(1);
            tarvik::testing::writeRender(host, "preview-card-store" + suffix);
        }
        {
            // There is no store and so no app to wait for, and the card is drawn straight away.
            TestHost host(canvas(View(TarvikPreviewCard{"Habit tracker", TarvikPreviewShape::app, false, nullptr, [] {},
                                                        [] {}, [] {}})),
                          {390, 460}, environment);
            tarvik::testing::writeRender(host, "preview-card-empty" + suffix);
        }
        {
            TestHost host(View(TarvikFakeAppContent()).frame({.width = 200, .height = 300}), {200, 300}, environment);
            tarvik::testing::writeRender(host, "preview-fake-app" + suffix);
        }
        {
            // The plate lies above the full-screen app, 40 points from the top edge.
            TestHost host(ZStack({.alignment = Alignment::top},
                                 {View(TarvikImmersiveHost(
                                      [] {},
                                      [&store] {
                                          return View(TarvikFullscreenDocumentPreview{store, "iPhone 16", [] {}});
                                      })),
                                  View(TarvikPreviewHUD{"iPhone 16"}).padding(Edge::top, 40)}),
                          {390, 844}, environment);
            // The two steps add up to 1.05 seconds: long enough for the app to appear and well
            // short of the three seconds after which the plate fades, so both are in the picture.
            host.advance(0.05);
            host.advance(1);
            tarvik::testing::writeRender(host, "preview-full-screen" + suffix);
        }
    }
}

} // namespace previewTests
