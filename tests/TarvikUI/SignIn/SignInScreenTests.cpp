#include "TarvikUI/Account/Avatar.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/SignIn/SignInScreen.hpp"
#include "TarvikUI/Widgets/RenderSupport.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>
#include <gtest/gtest.h>

namespace tarvik::testing {

using views::kind;
using views::TestHost;
using views::text;
using views::View;

TEST(SignInScreen, AnAddressNeedsSomethingBeforeTheAtAndADotAfterIt)
{
    const struct {
        const char* email;
        bool valid;
    } cases[] = {
        {"a@b.c", true},         {"  ada@example.org\t", true}, {"", false},       {"ada.example.org", false},
        {"@example.org", false}, {"ada.x@example", false},      {"a@b@c.d", true},
    };
    for (const auto& example : cases)
        EXPECT_EQ(TarvikSignInScreen::emailLooksValid(example.email), example.valid) << example.email;
}

TEST(SignInScreen, ControlsFollowTheFieldAndReportWhatCannotBeDone)
{
    int skipped = 0;
    TestHost host(View(TarvikSignInScreen{[](const TarvikAccount&) {}, [&skipped] { ++skipped; }}), {390, 760});
    const std::string send = TarvikL10n::s("auth.email.send");
    EXPECT_FALSE(host.find(text(send)).isEnabled());
    host.find(kind("TextField")).type("ada@example.org");
    host.frame();
    EXPECT_TRUE(host.find(text(send)).isEnabled());
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("auth.code.verify")))) << "no code row before a code is sent";

    host.find(text(TarvikL10n::s("auth.google"))).tap();
    host.frame();
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("auth.supabase.unconfigured"))));
    host.find(text(TarvikL10n::s("auth.later"))).tap();
    EXPECT_EQ(skipped, 1);
    host.advance(1); // the message line's arrival settles before the picture is taken
    writeRender(host, "phone-sign-in");

    TestHost withoutSkip(View(TarvikSignInScreen{[](const TarvikAccount&) {}, std::nullopt}), {390, 760});
    EXPECT_FALSE(withoutSkip.contains(text(TarvikL10n::s("auth.later"))));
}

TEST(GoogleGlyph, AnOpenGWithItsBarInsideTheCanvas)
{
    const double scale = 4;
    const QImage image = renderOnWhite(View(TarvikGoogleGlyph{18}), {18, 18}, scale, "google-glyph");
    const auto inked = [&](double x, double y) { return pixelAt(image, x, y, scale).lightness() < 128; };
    EXPECT_TRUE(inked(1.98, 9)) << "left of the arc";
    EXPECT_TRUE(inked(9, 16.02)) << "bottom of the arc";
    EXPECT_TRUE(inked(14, 9)) << "the bar";
    EXPECT_FALSE(inked(15.5, 5)) << "the opening at the upper right";
    EXPECT_FALSE(inked(9, 9)) << "the middle";
}

TEST(Avatar, InitialsOnACircleUntilAPictureLoads)
{
    TestHost host(views::HStack({View(TarvikAvatar{"north star", std::nullopt, 40}),
                                 View(TarvikAvatar{"north", "http://127.0.0.1:1/missing.png", 40}),
                                 View(TarvikAvatar{"", std::nullopt, 40})}),
                  {140, 44});
    EXPECT_TRUE(host.contains(text("NS")));
    EXPECT_TRUE(host.contains(text("N"))) << "a picture that cannot load leaves the initials";
    writeRender(host, "avatars");
}

} // namespace tarvik::testing
