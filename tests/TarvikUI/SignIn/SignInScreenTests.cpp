/*
 * Builds the sign-in screen, the Google glyph and the avatar, then checks them by the text they
 * show, the controls they enable and the pixels they paint. Screen tests work in a cycle: find a
 * control, type or tap, run a frame, then look again. The connected test stores the callback that
 * each step hands over and calls it later, so the test decides when the owner's work ends. Labels
 * are looked up through TarvikL10n, so the tests do not depend on the wording.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Account/Avatar.hpp"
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
    // The skip closure holds this counter by reference, so it is declared before the host and
    // outlives it.
    int skipped = 0;
    TestHost host(View(TarvikSignInScreen{[](const TarvikAccount&) {}, [&skipped] { ++skipped; }}), {390, 760});
    const std::string send = TarvikL10n::s("auth.email.send");
    EXPECT_FALSE(host.find(text(send)).isEnabled());
    host.find(kind("TextField")).type("ada@example.org");
    host.frame();
    EXPECT_TRUE(host.find(text(send)).isEnabled());
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("auth.code.verify")))) << "no code row before a code is sent";

    // This screen was given no connection, so the tap can only bring up the "unconfigured"
    // message.
    host.find(text(TarvikL10n::s("auth.google"))).tap();
    host.frame();
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("auth.supabase.unconfigured"))));
    host.find(text(TarvikL10n::s("auth.later"))).tap();
    EXPECT_EQ(skipped, 1);
    host.advance(1); // the message line's arrival settles before the picture is taken
    writeRender(host, "phone-sign-in");

    // An empty skip callback removes the "later" button altogether; it is not merely disabled.
    TestHost withoutSkip(View(TarvikSignInScreen{[](const TarvikAccount&) {}, std::nullopt}), {390, 760});
    EXPECT_FALSE(withoutSkip.contains(text(TarvikL10n::s("auth.later"))));
}

// An owner's connection: each step holds the buttons until the owner reports, a problem is shown
// and clears at the next step, and only a code that went out shows the code row.
TEST(SignInScreen, AConnectedOwnerGetsEachStepAndItsReportDrivesTheScreen)
{
    // The connection's closures write to these two by reference. calls keeps the order and
    // arguments of the steps, and pending holds the latest report callback. Each new step
    // overwrites pending, so the test reports on one step before it starts the next.
    std::vector<std::string> calls;
    TarvikSignInScreen::Done pending;
    const TarvikSignInScreen::Connection connection{
        .google =
            [&](TarvikSignInScreen::Done done) {
                calls.push_back("google");
                pending = std::move(done);
            },
        .sendCode =
            [&](const std::string& email, TarvikSignInScreen::Done done) {
                calls.push_back("send " + email);
                pending = std::move(done);
            },
        .verify =
            [&](const std::string& email, const std::string& code, TarvikSignInScreen::Done done) {
                calls.push_back("verify " + email + " " + code);
                pending = std::move(done);
            },
    };
    TestHost host(View(TarvikSignInScreen{
                      .onSignedIn = [](const TarvikAccount&) {}, .onSkip = std::nullopt, .connection = connection}),
                  {390, 760});
    const auto google = text(TarvikL10n::s("auth.google"));
    const auto send = text(TarvikL10n::s("auth.email.send"));
    // The code field is found by its label, which sets it apart from the email field that
    // kind("TextField") finds earlier.
    const auto codeRow = views::label(TarvikL10n::s("auth.code.placeholder"));

    host.find(google).tap();
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("auth.supabase.unconfigured")))) << "the owner signs in instead";
    // A string reports a problem and std::nullopt reports success.
    pending("Google said no.");
    host.frame();
    EXPECT_TRUE(host.contains(text("Google said no.")));

    // The spaces are typed on purpose: the call list at the end expects the address without them.
    host.find(kind("TextField")).type("  ada@example.org ");
    host.frame();
    host.find(send).tap();
    EXPECT_FALSE(host.contains(text("Google said no."))) << "a new step clears the last problem";
    EXPECT_FALSE(host.find(send).isEnabled()) << "held while the owner works";
    EXPECT_FALSE(host.find(google).isEnabled());
    // A failed send gives the buttons back but must not open the code row.
    pending("No mail today.");
    host.frame();
    EXPECT_TRUE(host.find(send).isEnabled());
    EXPECT_FALSE(host.contains(codeRow)) << "no code went out";

    host.find(send).tap();
    pending(std::nullopt);
    host.frame();
    // This one is an ASSERT because the steps below type into the row and cannot go on without it.
    ASSERT_TRUE(host.contains(codeRow));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("auth.email.resend"))));
    host.find(codeRow).type("123456");
    host.frame();
    host.find(text(TarvikL10n::s("auth.code.verify"))).tap();
    // Comparing the whole list proves that each tap made one call, in order, and that verify got
    // the trimmed address along with the code.
    EXPECT_EQ(calls, (std::vector<std::string>{"google", "send ada@example.org", "send ada@example.org",
                                               "verify ada@example.org 123456"}));
}

TEST(GoogleGlyph, AnOpenGWithItsBarInsideTheCanvas)
{
    const double scale = 4;
    // The sample points below are in the glyph's own 18-unit space, where (9, 9) is the centre.
    // The scale of 4 gives thin strokes enough pixels to be sampled reliably.
    const QImage image = renderOnWhite(View(TarvikGoogleGlyph{18}), {18, 18}, scale, "google-glyph");
    // On a white ground, a pixel in the darker half of the lightness range counts as ink.
    const auto inked = [&](double x, double y) { return pixelAt(image, x, y, scale).lightness() < 128; };
    EXPECT_TRUE(inked(1.98, 9)) << "left of the arc";
    EXPECT_TRUE(inked(9, 16.02)) << "bottom of the arc";
    EXPECT_TRUE(inked(14, 9)) << "the bar";
    EXPECT_FALSE(inked(15.5, 5)) << "the opening at the upper right";
    EXPECT_FALSE(inked(9, 9)) << "the middle";
}

TEST(Avatar, InitialsOnACircleUntilAPictureLoads)
{
    // Two words give two initials and one word gives one. The second avatar points at a picture
    // that cannot be fetched, so its initial has to remain.
    TestHost host(views::HStack({View(TarvikAvatar{"north star", std::nullopt, 40}),
                                 View(TarvikAvatar{"north", "http://127.0.0.1:1/missing.png", 40}),
                                 View(TarvikAvatar{"", std::nullopt, 40})}),
                  {140, 44});
    EXPECT_TRUE(host.contains(text("NS")));
    EXPECT_TRUE(host.contains(text("N"))) << "a picture that cannot load leaves the initials";
    writeRender(host, "avatars");

    // Without a name the badge holds a figure, not an empty disc, in either scheme.
    for (const auto scheme : {views::ColorScheme::light, views::ColorScheme::dark}) {
        TestHost nameless(View(TarvikAvatar{"", std::nullopt, 76}), {76, 76},
                          views::EnvironmentValues().with<views::ColorSchemeKey>(scheme));
        const bool dark = scheme == views::ColorScheme::dark;
        const QImage image = nameless.render();
        int marked = 0;
        // Only the middle of the 76-pixel badge is scanned, columns and rows 19 to 56, which is 38
        // by 38 or 1444 pixels. The comparison with dark flips what is counted: dark pixels in the
        // dark scheme, light ones in the light scheme. More than 200 of them must be found.
        for (int y = 19; y < 57; ++y)
            for (int x = 19; x < 57; ++x)
                marked += (image.pixelColor(x, y).lightness() < 128) == dark;
        EXPECT_GT(marked, 200) << (dark ? "dark" : "light");
        writeRender(nameless, std::string("avatar-nameless-") + (dark ? "dark" : "light"));
    }
}

} // namespace tarvik::testing
