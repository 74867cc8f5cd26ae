/*
 * Runs the font picker as a user would: open the toggle, search, tap a row, then look at the
 * record and at what is still on show. The picker writes through a binding to settings the test
 * holds, and a family counts as chosen once it stands there. Whether the search field exists tells
 * if the list is open. Searching matters in most tests, because it narrows the list to the row
 * about to be tapped.
 */
#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikMacApp/MacSettings/MacFontPicker.hpp"

#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;
using tarvik::testing::writeRender;
namespace views = tarvik::views;

namespace {

// The settings the picker edits, held by the test.
struct PickedSettings {
    // The picker's binding refers to this member, so the object must be declared before the host
    // and outlive it, as in the tests below.
    Tracked<TarvikMacSettings> settings;

    // An empty family means the system font, so a test that names none starts with "System" on the
    // toggle.
    explicit PickedSettings(TarvikMacTheme theme = TarvikMacTheme::Case::light, std::string family = {})
    {
        TarvikMacSettings initial;
        initial.theme = theme;
        initial.font.family = std::move(family);
        settings.set(initial);
    }
    std::unique_ptr<TestHost> show()
    {
        auto host = std::make_unique<TestHost>(
            View(TarvikMacFontPicker{Binding<TarvikMacSettings>(settings)})
                .padding(12)
                .frame({.width = 380, .height = 300, .alignment = Alignment::topLeading}),
            Size{380, 300});
        host->frame();
        return host;
    }
    std::string family() { return settings.peek().font.family; }
};

} // namespace

TEST(TarvikMacFontPicker, ChoosingAFamilyWritesTheSettingsClosesAndClearsTheSearch)
{
    PickedSettings picked;
    auto host = picked.show();
    EXPECT_FALSE(host->contains(kind("TextField"))) << "closed at first";
    host->find(text("System")).tap();
    ASSERT_TRUE(host->contains(kind("TextField")));
    // Counting symbols shows that exactly one row is checked: two belong to the picker itself, and
    // the third is the mark.
    EXPECT_EQ(host->findAll(kind("Symbol")).size(), 3u) << "the chevron, the magnifying glass and one check mark";
    writeRender(*host, "font-picker-open");

    host->find(kind("TextField")).tap().type("  INTER ");
    ASSERT_TRUE(host->contains(text("Inter")));
    // Its absence proves that the query filtered the list, blanks and capitals notwithstanding.
    EXPECT_FALSE(host->contains(text("DejaVu Sans")));
    host->find(text("Inter")).tap();
    EXPECT_EQ(picked.family(), "Inter");
    EXPECT_FALSE(host->contains(kind("TextField")));
    EXPECT_TRUE(host->contains(text("Inter"))) << "the toggle shows the new choice";

    host->find(text("Inter")).tap();
    EXPECT_TRUE(host->contains(text("DejaVu Sans"))) << "reopened with the search cleared";
    // A field without text counts as empty here, so either form of a cleared search passes.
    EXPECT_EQ(host->find(kind("TextField")).text().value_or(""), "");
}

TEST(TarvikMacFontPicker, TheToggleClosesAndKeepsTheSearch)
{
    PickedSettings picked;
    auto host = picked.show();
    host->find(text("System")).tap();
    host->find(kind("TextField")).tap().type("deja");
    EXPECT_FALSE(host->contains(text("Inter")));
    // The first match is the toggle, whatever rows below it may bear the same title.
    host->findAll(text("System")).front().tap();
    EXPECT_FALSE(host->contains(kind("TextField")));
    host->find(text("System")).tap();
    // Closing by the toggle leaves the query alone, unlike closing by a choice, which clears it.
    EXPECT_EQ(host->find(kind("TextField")).text().value_or(""), "deja");
    EXPECT_TRUE(host->contains(text("DejaVu Sans")));
    EXPECT_FALSE(host->contains(text("Inter")));
    EXPECT_EQ(picked.family(), "");
}

TEST(TarvikMacFontPicker, AFamilyThatCannotDrawTheInterfaceLanguageIsDimmedAndCannotBeChosen)
{
    PickedSettings picked(TarvikMacTheme::Case::dark);
    auto host = picked.show();
    host->find(text("System")).tap();
    host->find(kind("TextField")).tap().type("material");
    ASSERT_TRUE(host->contains(text("can't draw this language")));
    // The same row is hovered and then tapped, so the tooltip's explanation and the refused choice
    // concern one element.
    Element row = host->find(text("Material Icons"));
    row.hover();
    EXPECT_EQ(host->tooltip(), "Material Icons has no glyphs for the interface language.");
    writeRender(*host, "font-picker-cannot-draw-dark");
    row.tap();
    // Still empty: the tap wrote nothing, and the system font stays chosen.
    EXPECT_EQ(picked.family(), "");
    EXPECT_TRUE(host->contains(kind("TextField"))) << "the list stays open";
    EXPECT_TRUE(host->contains(text("Material Icons")));
}

TEST(TarvikMacFontPicker, AStoredFamilyNoLongerInstalledShowsOnTheToggleOnly)
{
    PickedSettings picked(TarvikMacTheme::Case::light, "Gone Sans 9");
    auto host = picked.show();
    host->find(text("Gone Sans 9")).tap();
    // With a mark on some row there would be three, as in the first test.
    EXPECT_EQ(host->findAll(kind("Symbol")).size(), 2u) << "no row carries the check mark";
    // Once means the toggle alone; a row for the missing family would make it two.
    EXPECT_EQ(host->findAll(text("Gone Sans 9")).size(), 1u);
    // Searching for the stored name must not bring up a dimmed row either, and the record keeps
    // the name although it is not installed.
    host->find(kind("TextField")).tap().type("gone");
    EXPECT_FALSE(host->contains(text("can't draw this language")));
    EXPECT_EQ(picked.family(), "Gone Sans 9");
}
