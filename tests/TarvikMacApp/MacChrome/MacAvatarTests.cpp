/*
 * Checks the user's avatar: which initials it shows, how a picture is cropped into the circle,
 * what replaces a picture that can't be loaded, and which colours each theme gives. Settings are
 * built by one helper and drawn over white by another, so single pixels can be compared with
 * worked-out colours. Text checks ask the host's view tree instead, which avoids depending on how
 * letters are drawn. The last test renders several avatars side by side.
 */
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/AgentArt/OrbInitials.hpp"
#include "TarvikMacApp/MacChrome/MacAvatar.hpp"
#include "TarvikMacApp/MacChrome/MacPalette.hpp"

#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

using namespace tarvik::views;
using tarvik::testing::inkWithin;
using tarvik::testing::pixelAt;
using tarvik::testing::TempFolder;
using tarvik::testing::writeRender;
namespace views = tarvik::views;

namespace {

TarvikMacSettings settingsOf(std::string displayName, std::string handle = {},
                             TarvikMacTheme theme = TarvikMacTheme::Case::light)
{
    TarvikMacSettings settings;
    settings.displayName = std::move(displayName);
    settings.handle = std::move(handle);
    settings.theme = theme;
    return settings;
}

// The white ground makes pixels outside the circle and under the translucent tint predictable. At
// scale 1 a pixel position equals a point position.
QImage renderAvatar(const TarvikMacAvatar& avatar)
{
    TestHost host(View(Color::white).overlay(avatar), {avatar.size, avatar.size});
    host.setScale(1);
    return host.render();
}

} // namespace

TEST(TarvikMacAvatar, InitialsComeFromTheDisplayNameElseTheHandle)
{
    // The display name wins over the handle, with one letter from each of its words. A hyphen
    // doesn't separate words, so "ada-lovelace" gives a single "A", and with both names empty the
    // letter is "S".
    EXPECT_EQ(TarvikMacAvatar{settingsOf("Ada Lovelace", "countess")}.initials(), "AL");
    EXPECT_EQ(TarvikMacAvatar{settingsOf("", "ada-lovelace")}.initials(), "A");
    EXPECT_EQ(TarvikMacAvatar{settingsOf("", "")}.initials(), "S");

    TestHost host(TarvikMacAvatar{settingsOf("", "grace hopper"), 40}, {40, 40});
    EXPECT_TRUE(host.contains(views::text("GH")));
}

TEST(TarvikMacAvatar, APictureFillsTheCircleAndAFailedOneFallsBackToInitials)
{
    TempFolder folder;
    // Wide: green outer quarters around a blue middle half.
    QImage wide(200, 100, QImage::Format_RGB32);
    // Green first, then blue over columns 50 to 149, which is exactly the part a centred square
    // crop keeps.
    wide.fill(Qt::green);
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 150; ++x)
            wide.setPixelColor(x, y, Qt::blue);
    ASSERT_TRUE(wide.save(QString::fromStdString((folder / "wide.png").string())));

    TarvikMacSettings settings = settingsOf("Ada Lovelace");
    settings.avatarPath = (folder / "wide.png").string();
    // Filling 40 by 40 scales the picture to 80 by 40 and cuts 20 from each side, so only blue is
    // left. Letterboxing would leave no picture at y = 2, and squeezing the whole width in would
    // show green at x = 3.
    const QImage image = renderAvatar(TarvikMacAvatar{settings, 40});
    // Cropped left and right, not letterboxed: blue from the top edge to the side edges.
    EXPECT_EQ(image.pixelColor(20, 2), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(3, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)); // outside the circle

    folder.write("broken.png", "not a picture");
    // One path has no file and the other a file that doesn't decode; both must end in the
    // initials, not in an empty circle.
    for (const std::string& path : {(folder / "missing.png").string(), (folder / "broken.png").string()}) {
        settings.avatarPath = path;
        TestHost host(TarvikMacAvatar{settings, 40}, {40, 40});
        EXPECT_TRUE(host.contains(views::text("AL"))) << path;
    }
}

TEST(TarvikMacAvatar, InitialsFollowTheThemeAndTheTintDoesNot)
{
    struct Case {
        TarvikMacTheme theme;
        double initialsLevel;
    };
    // Light and grey themes take nearly black initials, dark and black ones nearly white. The tint
    // is expected to be the same in all four.
    const Case cases[] = {
        {TarvikMacTheme::Case::light, 0.06},
        {TarvikMacTheme::Case::grey, 0.06},
        {TarvikMacTheme::Case::dark, 0.96},
        {TarvikMacTheme::Case::black, 0.96},
    };
    const Color tint = TarvikMacPalette::action.opacity(0.22);
    // Works out the tint laid over white by hand: at opacity 0.22, 78% of the white remains and
    // 22% of the tint's colour is added.
    const QColor expectedTint = QColor::fromRgbF(1 - tint.a + tint.r * tint.a, 1 - tint.a + tint.g * tint.a,
                                                 1 - tint.a + tint.b * tint.a);
    for (const auto& entry : cases) {
        const QImage image = renderAvatar(TarvikMacAvatar{settingsOf("M", "", entry.theme), 100});
        // Close to the left edge but inside the circle, and clear of the letter in the middle, so
        // it shows the tint alone.
        const QColor edge = image.pixelColor(8, 50);
        EXPECT_NEAR(edge.red(), expectedTint.red(), 2);
        EXPECT_NEAR(edge.blue(), expectedTint.blue(), 2);
        // Some pixel of the letter carries its grey exactly.
        const int level = int(entry.initialsLevel * 255 + 0.5);
        // The level is the grey as a byte: 0.06 gives 15 and 0.96 gives 245. Smoothed letter edges
        // are blends, so one matching pixel within the central 60 by 60 is enough.
        bool found = false;
        for (int y = 20; y < 80 && !found; ++y)
            for (int x = 20; x < 80 && !found; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                found = std::abs(pixel.red() - level) <= 2 && std::abs(pixel.green() - level) <= 2 &&
                        std::abs(pixel.blue() - level) <= 2;
            }
        EXPECT_TRUE(found) << entry.theme.rawValue();
    }
}

TEST(TarvikMacAvatar, RendersAvatars)
{
    TempFolder folder;
    // The dark square sits at the picture's centre. Scaled by 0.6 to fill 48 points and cropped,
    // it covers 12 to 36 both ways, well around the avatar's middle.
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor("#E9A23B"));
    for (int y = 20; y < 60; ++y)
        for (int x = 40; x < 80; ++x)
            picture.setPixelColor(x, y, QColor("#2E4057"));
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "me.png").string())));
    TarvikMacSettings withPicture = settingsOf("Ada Lovelace");
    withPicture.avatarPath = (folder / "me.png").string();

    // Four avatars of 48 with 10 of padding on each side are 68 wide, which makes the host 272 by
    // 68. The ids are set before the padding, so their frames are the avatars themselves.
    TestHost host(
        HStack({.spacing = 0},
               {View(TarvikMacAvatar{withPicture, 48}).id("picture").padding(10).background(View(Color::white)),
                View(TarvikMacAvatar{settingsOf("Ada Lovelace"), 48})
                    .id("initials")
                    .padding(10)
                    .background(View(Color::white)),
                View(TarvikMacAvatar{settingsOf("", "grace hopper", TarvikMacTheme::Case::dark), 48})
                    .padding(10)
                    .background(View(Color::grey(0.12))),
                View(TarvikOrbInitials{"North Wind", 48}).padding(10).background(View(Color::white))}),
        {272, 68});
    writeRender(host, "mac-avatars");
    // The picture fills its circle (its dark centre in the middle); initials are drawn on a disc.
    host.setScale(2);
    // Drawn at two pixels per point, while frames stay in points; the 2 passed to the pixel
    // helpers below has to match this scale.
    const QImage image = host.render();
    const Rect pictureFrame = host.find(views::id("picture")).frame();
    EXPECT_EQ(pixelAt(image, pictureFrame.midX(), pictureFrame.midY(), 2), QColor("#2E4057"));
    EXPECT_GT(inkWithin(image, host.find(views::id("initials")).frame(), 2), 200);
}
