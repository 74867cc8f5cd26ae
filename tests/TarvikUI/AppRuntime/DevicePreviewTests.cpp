/*
 * Checks how a preview's device is chosen from a prompt or a platform, and what the preview then
 * draws. The choice of device and the outline of the cursor's arrow are plain functions, compared
 * with tables of expected values. The frame and the cursor marks depend on layout, so those tests
 * put a preview into a TestHost of a given size and read back the frames of the views inside it.
 * No state passes from one test to another.
 */
#include "TarvikUI/AppRuntime/DevicePreview.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

// Kept in a namespace of their own, since test files are compiled together.
namespace devicePreviewTests {

using namespace tarvik::views;

TEST(PreviewTarget, APromptIsADesktopOnlyWhenItsDesktopWordsOutnumberItsPhoneWords)
{
    // A desktop needs strictly more words than the phone. "Build a web app for my shop" counts two
    // against one and is a desktop; "a web app" counts one against one and stays a phone.
    const struct {
        const char* prompt;
        TarvikPreviewDevice device;
    } cases[] = {
        {"Build a web app for my shop", TarvikPreviewDevice::desktop}, // "web app", "shop" against "app"
        {"a web app", TarvikPreviewDevice::phone},                     // a tie is a phone
        {"macOS app", TarvikPreviewDevice::phone},
        {"Dashboard for my Mac", TarvikPreviewDevice::desktop},
        {"A habit tracker for iPhone", TarvikPreviewDevice::phone},
        {"Grocery list", TarvikPreviewDevice::phone},
        {"portfolio WEBSITE", TarvikPreviewDevice::desktop},               // upper case, and entries inside each other
        {"Сделай САЙТ для магазина цветов", TarvikPreviewDevice::desktop}, // inflected "магазина" counts
        {"Мобильное приложение для магазина", TarvikPreviewDevice::phone},
    };
    for (const auto& [prompt, device] : cases)
        EXPECT_EQ(TarvikPreviewTarget::device(prompt), device) << prompt;

    EXPECT_EQ(TarvikPreviewTarget::device(TarvikPlatform::web), TarvikPreviewDevice::desktop);
    for (const auto platform : {TarvikPlatform::ios, TarvikPlatform::android, TarvikPlatform::expo})
        EXPECT_EQ(TarvikPreviewTarget::device(platform), TarvikPreviewDevice::phone);
    // An unknown raw name gives no value instead of some default device, so a caller has to handle
    // that case.
    EXPECT_EQ(tarvik::enumFromRawName<TarvikPreviewDevice>("tablet"), std::nullopt);
    EXPECT_EQ(tarvik::localizedName(TarvikPreviewDevice::desktop), "Desktop");
}

TEST(DevicePreview, TheFrameIsTheLargestRectangleOfTheDevicesRatioThatFits)
{
    // Each row is bound by a different side. A phone in a 500 square is bound by its height, which
    // leaves 500 * 390 / 844, about 231, for the width. A desktop in 800 by 600 is bound by its
    // width, and its 8 to 5 ratio gives a height of 500.
    const struct {
        TarvikPreviewDevice device;
        Size offered;
        Size framed;
    } cases[] = {
        {TarvikPreviewDevice::phone, {500, 500}, {500 * 390.0 / 844.0, 500}},
        {TarvikPreviewDevice::desktop, {800, 600}, {800, 500}},
    };
    for (const auto& [device, offered, framed] : cases) {
        TestHost host(View(TarvikDevicePreview(device, {}, [] { return View(Color::blue).id("screen"); })), offered);
        const Rect screen = host.find(id("screen")).frame();
        EXPECT_NEAR(screen.width, framed.width, 0.01) << tarvik::rawName(device);
        EXPECT_NEAR(screen.height, framed.height, 0.01) << tarvik::rawName(device);
    }
}

TEST(DevicePreview, ACursorMarkIsCentredOnItsPointAndLetsTapsThrough)
{
    int taps = 0;
    // The point is a fraction of the screen: 0.5 of 390 is 195 and 0.4 of 844 is 337.6. The host
    // is exactly one phone screen large, so these are host coordinates as well.
    const TarvikLiveCursor cursor{"builder", "Builder", {0.5, 0.4}, Color::hex(0x7A5AF8)};
    TestHost host(View(TarvikDevicePreview(TarvikPreviewDevice::phone, {cursor},
                                           [&taps] {
                                               return Button([&taps] { ++taps; },
                                                             View(Color::blue).frame({.width = 390, .height = 844}));
                                           })),
                  {390, 844});
    const Rect mark = host.find(label("Builder")).frame();
    EXPECT_NEAR(mark.midX(), 195, 0.01);
    EXPECT_NEAR(mark.midY(), 337.6, 0.01);
    // The button under the mark takes the tap.
    host.tap({mark.midX(), mark.midY()});
    EXPECT_EQ(taps, 1);
}

TEST(LiveCursor, TheArrowRunsThroughItsSevenPointsAndCursorsDifferByEveryField)
{
    // The corners are fractions of a box 14 wide and 18 high: 14.76 is 0.82 of 18, and 4.76 is
    // 0.34 of 14.
    const std::vector<Point> expected{{0, 0},         {0, 14.76},   {4.76, 11.16}, {7.84, 18},
                                      {10.92, 15.84}, {7.84, 9.36}, {14, 8.28}};
    // Drawn away from the origin, as the view layer draws it in place, the arrow only moves.
    for (const Point origin : {Point{0, 0}, Point{100, 420}}) {
        const Path arrow = TarvikCursorShape::path({origin.x, origin.y, 14, 18});
        std::vector<Point> points;
        for (const auto& element : arrow.elements())
            if (element.op == Path::Op::move || element.op == Path::Op::line)
                points.push_back({element.v[0], element.v[1]});
        // A wrong count ends the test here, because the loop below indexes both lists.
        ASSERT_EQ(points.size(), expected.size());
        for (std::size_t index = 0; index < expected.size(); ++index) {
            EXPECT_NEAR(points[index].x, origin.x + expected[index].x, 1e-9) << index;
            EXPECT_NEAR(points[index].y, origin.y + expected[index].y, 1e-9) << index;
        }
        EXPECT_EQ(arrow.elements().back().op, Path::Op::close);
    }

    const TarvikLiveCursor violet{"a", "Ava", {0.1, 0.2}, Color::hex(0x7A5AF8)};
    // The copy differs in its tint alone, so the two are unequal only if the comparison looks at
    // the tint.
    TarvikLiveCursor green = violet;
    green.tint = Color::hex(0x34C759);
    EXPECT_NE(violet, green);
}

} // namespace devicePreviewTests
