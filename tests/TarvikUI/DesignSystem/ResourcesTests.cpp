/*
 * Covers the path from files on disk to what the interface shows. A bundle is located among
 * candidate folders and then serves translated strings, named colours and resource files. The L10n
 * tests look up and format strings, and the token tests read colours; both rely on the
 * application's real bundle being reachable from the build tree. The locate tests build their own
 * folders and so do not depend on it. The common rule is that missing data gives an empty or
 * visible substitute instead of a failure.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Bundle/UIBundle.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/UIDiagnostics.hpp"

#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using tarvik::testing::TempFolder;

// Writes a one-key English table inside a named bundle folder, so that the value of "which" tells
// a test where locate found its bundle.
std::string bundleIn(const TempFolder& root, const std::string& folder, const std::string& marker)
{
    root.write(folder + "/TarvikPackages_TarvikUI.bundle/en.lproj/Localizable.json",
               R"({"which": ")" + marker + R"("})");
    return marker;
}

TEST(UIBundle, SearchesResourcesFoldersBeforeTheExecutableFolder)
{
    TempFolder root;
    struct Case {
        bool inResources, inExecutableFolder;
        std::string expected;
    };
    const Case cases[] = {
        {true, true, "resources"},
        {false, true, "executable"},
        {false, false, "fallback"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        if (c.inResources)
            bundleIn(folder, "share/tarvik", "resources");
        if (c.inExecutableFolder)
            bundleIn(folder, "bin", "executable");
        // The last candidate is itself the bundle directory: en.lproj lies directly inside it,
        // without the .bundle folder that bundleIn creates.
        folder.write("build/Resources/en.lproj/Localizable.json", R"({"which": "fallback"})");
        const auto bundle = TarvikUIBundle::locate(
            {folder / "share/tarvik", folder / "share/tarvik", folder / "bin", folder / "build/Resources"});
        EXPECT_EQ(bundle.localizedString("which", "en"), c.expected);
        EXPECT_FALSE(bundle.installationProblem());
    }
}

TEST(UIBundle, MissingEverywhereIsADamagedInstallationNotACrash)
{
    TempFolder folder;
    // Candidates without a value are skipped. With nothing found, the bundle still points at the
    // last path, and callers get a usable object whose lookups come back empty.
    const auto bundle = TarvikUIBundle::locate({std::nullopt, std::nullopt, folder / "bin", folder / "gone"});
    EXPECT_EQ(bundle.directory(), folder / "gone");
    EXPECT_FALSE(bundle.isPresent());
    ASSERT_TRUE(bundle.installationProblem());
    EXPECT_NE(bundle.installationProblem()->find("damaged"), std::string::npos);
    EXPECT_FALSE(bundle.localizedString("search.clear", "en"));
    EXPECT_FALSE(bundle.namedColor("Canvas"));
    EXPECT_FALSE(bundle.resource("OrbAgents", "json"));
}

TEST(UIBundle, LanguageTablesFallBackToEnglishKeyByKey)
{
    TempFolder folder;
    folder.write("b/en.lproj/Localizable.json", R"({"a": "English A", "b": "English B"})");
    folder.write("b/de.lproj/Localizable.json", R"({"a": "Deutsch A", "n": 3})");
    // Constructing from a directory takes it as the bundle itself, with no search through
    // candidates.
    const TarvikUIBundle bundle(folder / "b");
    EXPECT_EQ(bundle.localizedString("a", "de"), "Deutsch A");
    EXPECT_EQ(bundle.localizedString("b", "de"), "English B");
    EXPECT_FALSE(bundle.localizedString("n", "de")); // not text: no entry
}

TEST(UIBundle, TheApplicationBundleIsFoundFromTheBuildTree)
{
    const auto& bundle = TarvikUIBundle::tarvikUI();
    EXPECT_TRUE(bundle.isPresent()) << bundle.directory();
    EXPECT_TRUE(bundle.resource("OrbAgents", "json"));
    // Comparing addresses shows that both calls hand out the same object.
    EXPECT_EQ(&bundle, &TarvikUIBundle::tarvikUI());
}

TEST(L10n, LooksUpKeysAndShowsMissingKeysAsThemselves)
{
    EXPECT_EQ(TarvikL10n::s("sheet.action.back"), "Back");
    EXPECT_EQ(TarvikL10n::s("no.such.key"), "no.such.key");
    // A missing key takes the place of the format string, so its arguments are still filled in.
    EXPECT_EQ(TarvikL10n::s("no.such %d key", {3}), "no.such 3 key");
}

TEST(L10n, FormatsArgumentsInTheGivenLocale)
{
    struct Case {
        const char* format;
        std::vector<TarvikL10n::Argument> arguments;
        const char* locale;
        const char* expected;
    };
    // The locale sets the decimal mark while width and padding still apply: in fr_FR, %05.2f turns
    // 3.14159 into 3,14 and pads it to 03,14, and %-3d left-aligns 7 in three columns. In the last
    // row %d stays for lack of an argument, but %% still becomes %.
    const Case cases[] = {
        {"%.1f credits", {2.5}, "de_DE", "2,5 credits"},
        {"%.1f credits", {2.5}, "en_US", "2.5 credits"},
        {"%@ has %d agents", {"Team", 4}, "en_US", "Team has 4 agents"},
        {"%2$@, %1$@", {"first", "second"}, "en_US", "second, first"},
        {"100%% of %lld", {7LL}, "en_US", "100% of 7"},
        {"%05.2f|%-3d|", {3.14159, 7}, "fr_FR", "03,14|7  |"},
        {"%@ and %@", {"one"}, "en_US", "one and %@"}, // a missing argument leaves its placeholder
        {"%d%%", {}, "en_US", "%d%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(TarvikL10n::format(c.format, c.arguments, c.locale), c.expected);
    }
}

TEST(Tokens, EveryColorTokenHasAnAssetWithBothAppearances)
{
    using C = TarvikTokens::Colors;
    const tarvik::NamedColor* tokens[] = {
        &C::canvas(),      &C::fillOnCanvas(),  &C::fillPressed(),   &C::sheet(),          &C::widget(),
        &C::fillOnSheet(), &C::groupedCanvas(), &C::inverse(),       &C::separator(),      &C::border(),
        &C::scrim(),       &C::textPrimary(),   &C::textSecondary(), &C::textTertiary(),   &C::textInverse(),
        &C::diffAdd(),     &C::diffRemove(),    &C::diffAddFill(),   &C::diffRemoveFill(), &C::action(),
    };
    for (const auto* token : tokens) {
        EXPECT_TRUE(token->found) << token->assetName;
        // A missing asset resolves to clear, so requiring some alpha catches a token that would
        // draw nothing.
        EXPECT_GT(token->light.a, 0) << token->assetName;
    }
    // Text colours must differ from their backgrounds in both appearances.
    for (auto scheme : {tarvik::views::ColorScheme::light, tarvik::views::ColorScheme::dark}) {
        EXPECT_NE(C::textPrimary().resolved(scheme), C::canvas().resolved(scheme));
        EXPECT_NE(C::textInverse().resolved(scheme), C::inverse().resolved(scheme));
    }
    // Equal values here would mean that the dark appearance is not read as a separate colour.
    EXPECT_NE(C::canvas().light, C::canvas().dark);
    EXPECT_EQ(C::canvas().assetName, "Canvas");
}

TEST(Tokens, AMissingAssetStillGivesAColourThatDrawsNothing)
{
    const auto color = tarvik::NamedColor::fromBundle("NoSuchAsset");
    EXPECT_FALSE(color.found);
    EXPECT_EQ(color.resolved(tarvik::views::ColorScheme::light), tarvik::views::Color::clear);
}

TEST(Tokens, HairlineIsOneDevicePixel)
{
    struct Case {
        double scale, expected;
    };
    // Scales below 1 count as 1, so 0 causes no division by zero. From 1 upwards the width is 1 /
    // scale, such as 0.5 at scale 2.
    for (const auto& c : {Case{0, 1}, Case{0.5, 1}, Case{1, 1}, Case{2, 0.5}, Case{3, 1.0 / 3}})
        EXPECT_DOUBLE_EQ(TarvikTokens::Metrics::hairline(c.scale), c.expected) << c.scale;
}

} // namespace

namespace {

TEST(UIDiagnostics, ReportsTheBundleAndHowColoursResolve)
{
    EXPECT_EQ(TarvikUIDiagnostics::bundlePath(), TarvikUIBundle::tarvikUI().directory().string());
    EXPECT_TRUE(TarvikUIDiagnostics::hasCompiledAssets());
    // Without a scheme argument, Canvas gives its light value. Channels are printed with two
    // decimals, and an unknown name gives the text nil.
    EXPECT_EQ(TarvikUIDiagnostics::resolves("Canvas"), "r1.00 g1.00 b1.00");
    EXPECT_EQ(TarvikUIDiagnostics::resolves("Canvas", tarvik::views::ColorScheme::dark), "r0.00 g0.00 b0.00");
    EXPECT_EQ(TarvikUIDiagnostics::resolves("TextSecondary"), "r0.42 g0.42 b0.45");
    EXPECT_EQ(TarvikUIDiagnostics::resolves("NoSuchColour"), "nil");
}

} // namespace
