/*
 * Checks how a display name becomes initials, what the profile bar shows for a named and an
 * unnamed person, how credits are worded, and how the account menu looks in two themes. The bar
 * tests share a fixture whose scratch model feeds the bar; changing the name in the library and
 * running a frame must change what is drawn.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/AgentArt/OrbInitials.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbSidebar/OrbProfileBar.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"

#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;
namespace views = tarvik::views;

TEST(TarvikOrbInitials, FirstCharactersOfTheFirstTwoSpaceSeparatedWords)
{
    struct Case {
        const char* name;
        const char* initials;
    };
    // Runs of spaces make no empty words and a third word is ignored, so "  north   wind  sea "
    // gives NW. A tab or hyphen does not split. A first character is a whole visible one, such as
    // an emoji sequence or a letter with its accent, and upper-casing may lengthen it: ß becomes
    // SS, so "ßig deal" gives SSD. A name of spaces alone gives S.
    const Case cases[] = {
        {"north wind", "NW"},
        {"north", "N"},
        {"  north   wind  sea ", "NW"},
        {"", "S"},
        {"    ", "S"},
        {"étoile noire", "ÉN"},
        {"ßig deal", "SSD"},
        {"north\twind", "N"},
        {"jean-luc", "J"},
        {"👩‍🚀 crew", "👩‍🚀C"},
        {"🇫🇷 paris", "🇫🇷P"},
        {"e\u0301clair noir", "E\u0301N"},
        {"ёлка зима", "ЁЗ"},
        {"山田 太郎", "山太"},
        {"ǆemal bey", "ǄB"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikOrbInitials::initials(entry.name), entry.initials) << entry.name;
}

// A profile bar over a scratch model.
class ProfileBarFixture : public ::testing::Test {
protected:
    void name(std::string displayName)
    {
        // The library is copied, changed and assigned back whole, and that assignment is what the
        // bar reacts to.
        TarvikMacLibrary library = model->library.peek();
        library.settings.displayName = std::move(displayName);
        model->library = library;
    }

    // Declared before the model, so it is in place when scratch() runs and goes after the model
    // does.
    tarvik::testing::TarvikHome home;
    std::unique_ptr<TarvikMacModel> model = TarvikMacModel::scratch();
};

TEST_F(ProfileBarFixture, ShowsTheNameOrYourAccountWithItsInitials)
{
    TestHost host(View(TarvikOrbProfileBar{model.get()}).frame({.width = 244}), {244, 300});
    EXPECT_TRUE(host.contains(views::text("Your account")));
    // The initials come from the fallback title, not from the blank name, which would give S.
    EXPECT_TRUE(host.contains(views::text("YA")));

    name("Ada Lovelace");
    host.frame();
    EXPECT_TRUE(host.contains(views::text("Ada Lovelace")));
    EXPECT_TRUE(host.contains(views::text("AL")));
    EXPECT_FALSE(host.contains(views::text("Your account")));
}

TEST(TarvikOrbProfileBar, CreditLineIsPlainDigitsAndEmptyBeforeTheFirstRead)
{
    // No value yet is kept apart from a balance of 0, which has a line of its own.
    EXPECT_EQ(TarvikOrbProfileBar::creditLine(std::nullopt), "");
    EXPECT_EQ(TarvikOrbProfileBar::creditLine(0), "0 credit(s)");
    EXPECT_EQ(TarvikOrbProfileBar::creditLine(1), "1 credit(s)");
    EXPECT_EQ(TarvikOrbProfileBar::creditLine(1500), "1500 credit(s)");
    EXPECT_EQ(TarvikOrbProfileBar::creditLine(-20), "-20 credit(s)");
}

// The account menu in each theme, its scheme set below the root as the window sets it, kept for a
// look: its surface must follow the theme its light or dark text is drawn for.
TEST_F(ProfileBarFixture, TheAccountMenuRendersInTheLightAndDarkThemes)
{
    for (const TarvikMacTheme theme : {TarvikMacTheme::Case::light, TarvikMacTheme::Case::dark}) {
        // The palette is shared state, so it is set before the view is built and drawn.
        Dad::usePalette(theme, model->library.peek().settings.font);
        TestHost host(View(TarvikOrbProfileBar{model.get()})
                          .frame({.width = 244})
                          .environment<ColorSchemeKey>(theme.isDark() ? ColorScheme::dark : ColorScheme::light),
                      {400, 600});
        host.find(views::text("Your account")).tap();
        tarvik::testing::writeRender(host, "account-menu-" + std::string(theme.rawValue()));
    }
    // Puts the light palette back, so that tests run later in the same process do not draw with
    // the dark one.
    Dad::usePalette(TarvikMacTheme::Case::light, model->library.peek().settings.font);
}
