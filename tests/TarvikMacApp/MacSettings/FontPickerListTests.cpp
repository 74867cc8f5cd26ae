/*
 * Checks the font picker's list without drawing it: how families are ordered, filtered and judged
 * fit for the interface language. Ordering and filtering take plain lists of fonts, so most cases
 * are made up by name; one test runs against the fonts really installed. An empty family name
 * stands for the system font, whose title is "System".
 */
#include "TarvikMacApp/MacSettings/MacFontPicker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

std::vector<TarvikMacFont> fontsNamed(const std::vector<std::string>& families)
{
    std::vector<TarvikMacFont> fonts;
    for (const std::string& family : families)
        fonts.push_back(TarvikMacFont{family});
    return fonts;
}

// Compares by title rather than by family, so the system font shows up as "System" and not as an
// empty string.
std::vector<std::string> titlesOf(const std::vector<TarvikMacFont>& fonts)
{
    std::vector<std::string> titles;
    for (const TarvikMacFont& font : fonts)
        titles.push_back(font.title());
    return titles;
}

} // namespace

TEST(MacFontPickerList, SuggestedFamiliesThisComputerHasComeRightAfterSystemAndOnlyOnce)
{
    // Installed order, as the font database gives it after sorting: some suggestions missing.
    const auto installed = fontsNamed(
        {"", "Arial", "Avenir Next", "courier", "Georgia", "Helvetica Neue", "Menlo", "SF Mono", "Zapfino"});
    // Suggested families follow the order of the suggestions, not of the input: SF Mono moves
    // ahead of Menlo although it came after it. Arial, courier and Zapfino keep their installed
    // order behind them.
    EXPECT_EQ(titlesOf(TarvikMacFontPicker::ordered(installed)),
              (std::vector<std::string>{"System", "SF Mono", "Menlo", "Helvetica Neue", "Avenir Next", "Georgia",
                                        "Arial", "courier", "Zapfino"}));
    // Nothing installed but the system font: it alone is offered.
    EXPECT_EQ(titlesOf(TarvikMacFontPicker::ordered(fontsNamed({""}))), std::vector<std::string>{"System"});
}

TEST(MacFontPickerList, TheOfferedListComesFromThisComputersFonts)
{
    const auto installed = TarvikMacFont::installed();
    // The suggestions found on this machine, kept in the order they are suggested, which is the
    // order expected right after the system font.
    std::vector<std::string> pinned;
    for (const std::string_view suggestion : TarvikMacFont::suggested)
        if (std::find(installed.begin(), installed.end(), TarvikMacFont{std::string(suggestion)}) != installed.end())
            pinned.emplace_back(suggestion);
    // Inter is a suggested family this machine is set up with.
    ASSERT_NE(std::find(pinned.begin(), pinned.end(), "Inter"), pinned.end());

    const auto offered = TarvikMacFontPicker::ordered();
    // Equal sizes mean that ordering neither drops nor adds a family. It also keeps the indexing
    // below within bounds, since each pinned family is an installed one.
    ASSERT_EQ(offered.size(), installed.size());
    EXPECT_TRUE(offered[0].isSystem());
    // Row 0 is the system font, hence the offset of one.
    for (std::size_t i = 0; i < pinned.size(); ++i)
        EXPECT_EQ(offered[1 + i].family, pinned[i]);
    std::set<std::string> seen;
    // Starts past the system font, the one entry allowed an empty family.
    for (std::size_t i = 1; i < offered.size(); ++i) {
        EXPECT_FALSE(offered[i].family.empty() || offered[i].family.starts_with('.')) << offered[i].family;
        EXPECT_TRUE(seen.insert(offered[i].family).second) << offered[i].family << " listed twice";
    }
    EXPECT_TRUE(seen.contains("DejaVu Sans"));
}

TEST(MacFontPickerList, FilteringTrimsAndIgnoresCase)
{
    // "Systemia" stands beside the system font to show that a query is matched against titles:
    // "sys" finds both, though the system font's family is empty.
    const auto offered = fontsNamed({"", "Menlo", "JetBrains Mono", "Inter", "DejaVu Sans Mono", "Systemia"});
    // White space goes from the ends but not from the middle: "  INTER  " finds Inter, and "sans
    // mono" needs its inner space to match. A query of nothing but blanks keeps the whole list,
    // one without a match leaves it empty.
    const struct {
        std::string query;
        std::vector<std::string> titles;
    } cases[] = {
        {"", {"System", "Menlo", "JetBrains Mono", "Inter", "DejaVu Sans Mono", "Systemia"}},
        {"  \t ", {"System", "Menlo", "JetBrains Mono", "Inter", "DejaVu Sans Mono", "Systemia"}},
        {"sys", {"System", "Systemia"}},
        {"mono", {"JetBrains Mono", "DejaVu Sans Mono"}},
        {"  INTER  ", {"Inter"}},
        {"\tMenlo", {"Menlo"}},
        {"sans mono", {"DejaVu Sans Mono"}},
        {"helvetica", {}},
    };
    for (const auto& example : cases)
        EXPECT_EQ(titlesOf(TarvikMacFontPicker::filtered(offered, example.query)), example.titles)
            << '"' << example.query << '"';
}

TEST(MacFontPickerList, TheSampleIsInTheInterfaceLanguageAndDecidesWhatCanBeChosen)
{
    // The sample holds both capitals and small letters, so a family lacking either cannot draw it.
    const std::string sample = TarvikMacFontPicker::sampleText();
    EXPECT_EQ(sample, "New chatClose");
    EXPECT_TRUE(TarvikMacFont{}.canRender(sample));
    EXPECT_TRUE(TarvikMacFont{"Inter"}.canRender(sample));
    // The icon font has lower-case letters for its ligatures but no capitals.
    EXPECT_FALSE(TarvikMacFont{"Material Icons"}.canRender(sample));
}
