/*
 * Puts the making screen over a model owned by the fixture and writes the model's observable
 * fields directly, so a state such as a refused key is there without a request having produced it.
 * Each test looks at the view tree through a TestHost of its own and hands the same model to
 * shoot, which renders it once in light and once in dark. The hosts share that one model, so
 * whatever a test sets before a shot is still in force for the checks after it.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/Making/Making.hpp"
#include "TarvikMacApp/Making/MakingScreen.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Toolbox/KieError.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace makingScreenTests {

using namespace tarvik::views;

// Samples every seventh pixel across and down, which is enough to tell a drawn screen from a blank
// one: an image 780 pixels wide is read at 112 columns, 0 to 777. A single flat colour gives 1.
std::size_t makingColours(const QImage& image)
{
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

// The window's screen over a model that never reaches the service: each test sets the state.
class MakingScreenTest : public ::testing::Test {
protected:
    // Renders the model as it stands now, so the caller sets the state first. At least 20 sampled
    // colours are asked for, which a blank or nearly flat render does not reach.
    void shoot(const std::string& name)
    {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const std::string shot = name + (scheme == ColorScheme::dark ? "-dark" : "-light");
            SCOPED_TRACE(shot);
            // A new host is built for each scheme because the scheme goes in with the environment
            // at construction.
            TestHost host(View(TarvikMakingScreen{&making, [] {}}), {390, 844},
                          EnvironmentValues().with<ColorSchemeKey>(scheme));
            host.setScale(2);
            host.frame();
            EXPECT_GE(makingColours(host.render()), 20u);
            // Without TARVIK_SHOTS the colour check is all that runs and no picture is written.
            if (const char* folder = std::getenv("TARVIK_SHOTS"))
                host.writePng(std::string(folder) + "/making-" + shot + ".png", 2);
        }
    }

    // The order of these three counts: home is built first and destroyed last, around the defaults
    // suite, and making is built from library.
    tarvik::testing::TarvikHome home;
    TarvikLibraryStore library{tarvik::UserDefaults::suite("making-screen")};
    // The last argument drops whatever is posted to it, so no worker's result can change the state
    // a test has set.
    TarvikMaking making{TarvikKieClient(std::make_shared<tarvik::http::CurlHttpClient>()), library, [](auto) {}};
};

TEST_F(MakingScreenTest, TheRequestStepShowsTheStripUntilAToolIsChosenThenItsPlaceholder)
{
    making.pick(std::nullopt);
    shoot("request-strip");
    {
        TestHost host(View(TarvikMakingScreen{&making, [] {}}), {390, 844});
        EXPECT_TRUE(host.contains(label(tarvik::localizedName(TarvikTool::wireframe))));
        // No request has been written yet, so the action is shown but cannot be pressed.
        EXPECT_FALSE(host.find(text(TarvikL10n::s("make.action"))).isEnabled());
        host.find(label(tarvik::localizedName(TarvikTool::resume))).activate();
        // The choice changes the model at once; the host is advanced before the labels are looked
        // up so that the views have followed it.
        host.advance(1);
        EXPECT_EQ(making.tool.peek(), TarvikTool::resume);
        EXPECT_TRUE(host.contains(label(TarvikL10n::s("tool.resume.placeholder"))));
        EXPECT_FALSE(host.contains(label(tarvik::localizedName(TarvikTool::wireframe))));
    }

    making.pick(TarvikTool::presentation);
    making.request.set("Q3 review");
    making.made.set({{tarvik::Uuid::random(), TarvikTool::presentation, "Q3 review",
                      TarvikToolArtifact::Markdown{"# Q3 review\nWhere we stand\n## Slide 2 — Wins\n- Revenue up\n"
                                                   "- Two launches\n"},
                      "Q3 review.md"}});
    // The failure is set beside a finished deck, so one shot holds both.
    making.failure.set(TarvikKieError::http(402, "Not enough credits").errorDescription());
    shoot("request-deck");
}

TEST_F(MakingScreenTest, TheKeySheetAsksForTheKeyAndSaysWhyOneWasRefused)
{
    making.pick(TarvikTool::docs);
    making.askingForKey.set(true);
    making.keyFailure.set(TarvikKieError::http(401, "The request needs a bearer key.").errorDescription());
    TestHost host(View(TarvikMakingScreen{&making, [] {}}), {390, 844});
    host.advance(1);
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("make.key.title"))));
    EXPECT_TRUE(host.contains(textContaining("HTTP 401")));
    // The check button follows the field: disabled while it is empty, enabled after the typing
    // below, even though the last key was refused.
    EXPECT_FALSE(host.find(text(TarvikL10n::s("make.key.check"))).isEnabled());
    host.find(kind("SecureField")).type("kie-key");
    EXPECT_TRUE(host.find(text(TarvikL10n::s("make.key.check"))).isEnabled());
    shoot("key-sheet");
}

TEST_F(MakingScreenTest, HomeListsTheLibraryAndOpensWhatWasMadeAsItsCardElseItsPlate)
{
    // This item goes straight into the library, so the model holds no artifact for it. The deck
    // below goes through save, which leaves both a library item and an artifact that can be opened
    // again.
    library.add("Old notes", TarvikTool::docs, std::string("notes"));
    const TarvikToolArtifact deck{tarvik::Uuid::random(), TarvikTool::presentation, "Fresh deck",
                                  TarvikToolArtifact::Markdown{"# Fresh deck\n## Slide 2 — Plan\n- One\n"}, "deck.md"};
    making.request.set("Q3 review");
    making.save(deck);
    making.showHome();
    shoot("home");

    TestHost host(View(TarvikMakingScreen{&making, [] {}}), {390, 844});
    host.find(text("Fresh deck")).tap();
    host.advance(1);
    EXPECT_TRUE(host.contains(label(TarvikL10n::s("tool.artifact.save"))));
    // The deck is closed before the next item is tapped, or its card could still supply the save
    // label that must be absent below.
    making.closeOpened();
    host.advance(1);
    host.find(text("Old notes")).tap();
    host.advance(1);
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("make.opened.notkept"))));
    EXPECT_FALSE(host.contains(label(TarvikL10n::s("tool.artifact.save"))));
    making.closeOpened();

    host.find(label(TarvikL10n::s("make.library"))).tap();
    host.advance(1);
    EXPECT_EQ(making.page.peek(), TarvikMaking::Page::library);
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("library.search.placeholder"))) ||
                host.contains(label(TarvikL10n::s("library.search.placeholder"))));
    shoot("library");
}

} // namespace makingScreenTests
