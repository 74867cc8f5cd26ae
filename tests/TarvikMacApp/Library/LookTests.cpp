/*
 * Checks the small value types behind the app's look and run choices: theme, font, run location
 * and the computer's name. JSON tests go through one helper that parses a text and decodes it to
 * the wanted type, and writing is checked by dumping the encoded value, often reading it back. The
 * font tests ask the real font database, so they need DejaVu Sans Mono installed on the machine.
 * The run location tests tie the title of this computer to the name lookup, whose parser is tested
 * last on fixed texts.
 */
#include "TarvikMacApp/Library/ComputerName.hpp"
#include "TarvikMacApp/Library/MacFont.hpp"
#include "TarvikMacApp/Library/MacTheme.hpp"
#include "TarvikMacApp/Library/RunLocation.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikViews/Image.hpp"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace {

using tarvik::json::DecodeError;

// The texts passed here are all well-formed JSON, so an expected DecodeError is about a value's
// shape or type, not about syntax.
template <class T>
T read(std::string_view text)
{
    return tarvik::json::decode<T>(tarvik::json::parse(text));
}

TEST(MacTheme, RawValuesNamesAndColours)
{
    // Raw values are matched with their case: "Grey" finds nothing, while "grey" finds the theme.
    // The JSON check on "Light" below holds decoding to the same rule.
    EXPECT_FALSE(TarvikMacTheme::fromRawValue("Grey"));
    EXPECT_EQ(TarvikMacTheme::fromRawValue("grey"), TarvikMacTheme(TarvikMacTheme::Case::grey));
    std::vector<bool> dark;
    for (const auto theme : TarvikMacTheme::allCases()) {
        dark.push_back(theme.isDark());
        // Goes all the way through text, so a theme that encodes to something decoding can't take
        // back fails here.
        EXPECT_EQ(read<TarvikMacTheme>(tarvik::json::dump(tarvik::json::encode(theme))), theme);
    }
    // Pins both the number of themes and their order, with the two light ones ahead of the two
    // dark ones. A new or moved theme has to be reflected here.
    EXPECT_EQ(dark, (std::vector{false, false, true, true}));
    const TarvikMacTheme black(TarvikMacTheme::Case::black);
    EXPECT_EQ(black.title(), "Black");
    EXPECT_EQ(black.blurb(), "True black \u2014 cheaper on an OLED display.");
    EXPECT_EQ(black.panel(), tarvik::views::Color::grey(0.06));
    EXPECT_EQ(TarvikMacTheme(TarvikMacTheme::Case::dark).ground(), tarvik::views::Color::rgb(0.11, 0.11, 0.12));
    EXPECT_THROW(read<TarvikMacTheme>(R"("Light")"), DecodeError);
    EXPECT_THROW(read<TarvikMacTheme>("1"), DecodeError);
}

TEST(MacFont, SystemFontDrawsAnything)
{
    const TarvikMacFont system;
    EXPECT_TRUE(system.isSystem());
    EXPECT_EQ(system.title(), "System");
    // Devanagari, an Egyptian hieroglyph and a Chinese character: the system font accepts them
    // all, whereas a named family is judged by its own glyphs in the next test.
    EXPECT_TRUE(system.canRender("\u0905\u0906 \U00013000 \u4e2d"));
    EXPECT_EQ(system.font(15, tarvik::views::Font::Weight::bold),
              tarvik::views::Font::system(15, tarvik::views::Font::Weight::bold));
}

TEST(MacFont, CanRenderAsksTheFamilysGlyphs)
{
    const TarvikMacFont dejaVu{"DejaVu Sans Mono"};
    EXPECT_TRUE(dejaVu.canRender("Settings \u00e9"));
    // Spaces, line breaks, tabs and the line separator draw no ink, so they must not make a text
    // count as undrawable.
    EXPECT_TRUE(dejaVu.canRender(" \n\t\u2028"));
    // The same hieroglyph the system font accepted is refused here, because this family has no
    // glyph for it.
    EXPECT_FALSE(dejaVu.canRender("\U00013000"));
    EXPECT_FALSE(TarvikMacFont{"No Such Family 7"}.canRender(""));

    const auto font = dejaVu.font(15, tarvik::views::Font::Weight::bold);
    EXPECT_EQ(std::string(font.family), "DejaVu Sans Mono");
    // Bold was asked for, but a named family comes back in regular weight; only the system font
    // above carries the weight through.
    EXPECT_EQ(font.weight, tarvik::views::Font::Weight::regular);
}

TEST(MacFont, InstalledStartsWithTheSystemFontAndListsEachFamilyOnceWithoutItsFoundry)
{
    const auto fonts = TarvikMacFont::installed();
    // An assertion rather than an expectation, since the next line reads the front of the list and
    // must not run on an empty one.
    ASSERT_GE(fonts.size(), 2u);
    EXPECT_TRUE(fonts.front().isSystem());
    std::set<std::string> seen;
    for (std::size_t i = 1; i < fonts.size(); ++i) {
        EXPECT_FALSE(fonts[i].family.starts_with('.') || fonts[i].family.empty()) << fonts[i].family;
        // A foundry shows as a bracketed ending, as in "Name [Foundry]". Two foundries of one
        // family would become equal names once it is cut off, which is why duplicates are checked
        // next.
        EXPECT_FALSE(fonts[i].family.ends_with(']')) << fonts[i].family;
        EXPECT_TRUE(seen.insert(fonts[i].family).second) << fonts[i].family;
        // Every listed family is one a text can be drawn in, foundry or not.
        EXPECT_TRUE(fonts[i].canRender("")) << fonts[i].family;
    }
    EXPECT_NE(std::find(fonts.begin(), fonts.end(), TarvikMacFont{"DejaVu Sans Mono"}), fonts.end());
}

TEST(MacFont, SortIgnoresCaseAndKeepsTiesInOrder)
{
    std::vector<std::string> names{"beta", "Zed", "alpha", "Beta", "\u00c9mile", "Alpha", "emu"};
    sortFamilyNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Alpha", "beta", "Beta", "\u00c9mile", "emu", "Zed"}));
}

TEST(MacFont, Json)
{
    // The unknown "size" key is skipped on reading, and writing gives back the family alone.
    EXPECT_EQ(read<TarvikMacFont>(R"({"family":"Menlo","size":3})"), TarvikMacFont{"Menlo"});
    EXPECT_THROW(read<TarvikMacFont>("{}"), DecodeError);
    EXPECT_THROW(read<TarvikMacFont>(R"({"family":1})"), DecodeError);
    EXPECT_EQ(tarvik::json::dump(tarvik::json::encode(TarvikMacFont{"Menlo"})), R"({"family":"Menlo"})");
}

TEST(RunLocation, IdentityAndTexts)
{
    const auto emptyServer = TarvikRunLocation::server("");
    EXPECT_EQ(emptyServer.id(), "server:");
    EXPECT_EQ(emptyServer.title(), "A server");
    EXPECT_EQ(TarvikRunLocation::server("box").title(), "box");
    EXPECT_EQ(TarvikRunLocation::cloud().title(), "ViruviRedaro Cloud");
    EXPECT_EQ(TarvikRunLocation::thisMac().id(), "mac");
    EXPECT_EQ(TarvikRunLocation::thisMacTitle("Ada's desk"), "Ada's desk");
    EXPECT_EQ(TarvikRunLocation::thisMacTitle(std::nullopt), "This computer");
    EXPECT_EQ(TarvikRunLocation::thisMacTitle(""), "This computer");
    // The title depends on the machine running the test, so it is compared with the looked-up name
    // instead of a fixed text.
    EXPECT_EQ(TarvikRunLocation::thisMac().title(), TarvikRunLocation::thisMacTitle(computerName()));

    // Filling a hash set exercises hashing and equality together: were two servers with different
    // hosts equal, the set would hold fewer than five. The ids must be just as distinct.
    std::unordered_set<TarvikRunLocation> distinct;
    std::unordered_set<std::string> ids;
    for (const auto& location : {TarvikRunLocation::thisMac(), TarvikRunLocation::cloud(), emptyServer,
                                 TarvikRunLocation::server("a"), TarvikRunLocation::server("b")}) {
        distinct.insert(location);
        ids.insert(location.id());
        EXPECT_TRUE(tarvik::views::hasSystemImage(std::string(location.symbol()))) << location.symbol();
    }
    EXPECT_EQ(distinct.size(), 5u);
    EXPECT_EQ(ids.size(), 5u);
    const auto offered = TarvikRunLocation::offered();
    EXPECT_EQ(offered[2], emptyServer);
}

TEST(RunLocation, Json)
{
    // A location is an object whose single known key names the case, with a server's host under
    // "_0". Unknown keys such as "note" don't count towards that one key, and extra content inside
    // "thisMac" is ignored.
    const std::vector<std::pair<const char*, TarvikRunLocation>> reads{
        {R"({"cloud":{}})", TarvikRunLocation::cloud()},
        {R"({"cloud":{},"note":1})", TarvikRunLocation::cloud()},
        {R"({"thisMac":{"x":1}})", TarvikRunLocation::thisMac()},
        {R"({"server":{"_0":""}})", TarvikRunLocation::server("")},
        {R"({"server":{"_0":"h.example"}})", TarvikRunLocation::server("h.example")},
    };
    for (const auto& [text, expected] : reads) {
        EXPECT_EQ(read<TarvikRunLocation>(text), expected) << text;
        EXPECT_EQ(read<TarvikRunLocation>(tarvik::json::dump(tarvik::json::encode(expected))), expected);
    }
    EXPECT_EQ(tarvik::json::dump(tarvik::json::encode(TarvikRunLocation::server("h"))), R"({"server":{"_0":"h"}})");

    // Two known keys and no key at all give the same error. It is caught by hand because its kind
    // and detail are compared, which EXPECT_THROW can't do.
    for (const char* text : {R"({"cloud":{},"thisMac":{}})", "{}"}) {
        try {
            read<TarvikRunLocation>(text);
            ADD_FAILURE() << text;
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.kind, DecodeError::Kind::typeMismatch);
            EXPECT_EQ(error.detail, "Invalid number of keys found, expected one.");
        }
    }
    // One known key isn't enough: its value must be an object, and a server also needs a string
    // under "_0".
    for (const char* text : {R"({"cloud":true})", R"({"server":{}})", R"("cloud")", R"({"server":{"_0":1}})"})
        EXPECT_THROW(read<TarvikRunLocation>(text), DecodeError) << text;
}

TEST(ComputerName, PrettyHostNameFromMachineInfo)
{
    // Covers a bare value, a double-quoted one with escaped quotes inside, and a single-quoted one
    // on a last line with no line break. An empty value counts as no name, just like a missing
    // key.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases{
        {"PRETTY_HOSTNAME=Desk\n", "Desk"},
        {"CHASSIS=laptop\nPRETTY_HOSTNAME=\"Ada's \\\"Laptop\\\"\"\n", "Ada's \"Laptop\""},
        {"PRETTY_HOSTNAME='Two words'", "Two words"},
        {"PRETTY_HOSTNAME=\n", std::nullopt},
        {"CHASSIS=desktop\n", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(prettyHostName(text), expected) << text;
}

} // namespace
