/*
 * These tests drive the beta hub the way a person would: a TestHost shows the view on a 390 by 844
 * screen, controls are found by their localised words and tapped, and the callbacks write into
 * local variables that are then compared. The first test needs no screen and checks the records
 * and their words alone. The last one draws the hub and its sheets through a helper that repeats
 * each picture in light and dark. Builds made for a test come from one helper, so a test states
 * just the state, tester count and note count it depends on.
 */
#include "TarvikUI/Publishing/BetaHub.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Publishing/BetaSheets.hpp"
#include "TarvikViews/DynamicTypeSize.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace betaTests {

namespace {

using tarvik::Uuid;
using tarvik::views::ColorScheme;
using tarvik::views::ColorSchemeKey;
using tarvik::views::DynamicTypeSize;
using tarvik::views::DynamicTypeSizeKey;
using tarvik::views::EnvironmentValues;
using tarvik::views::TestHost;
using tarvik::views::text;
using tarvik::views::textContaining;
using tarvik::views::View;

// Testers are numbered from 0 and are all installed, so build(live, 1) holds exactly "Tester 0",
// the name the text size test looks for. With testers at 0 the list stays empty.
TarvikBetaBuild build(TarvikBetaBuildState state, int testers, int notes = 0)
{
    TarvikBetaBuild made{Uuid::random(), "1.0 (5)", state, "3d", "3 days ago", {}, notes};
    for (int index = 0; index < testers; ++index)
        made.testers.push_back({Uuid::random(), "Tester " + std::to_string(index), TarvikTesterState::installed});
    return made;
}

void render(View view, const std::string& name, EnvironmentValues environment = {})
{
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The scheme is laid over the caller's environment instead of replacing it, so a text size
        // passed in applies to both pictures.
        TestHost host(view, {390, 844}, environment.with<ColorSchemeKey>(scheme));
        tarvik::testing::writeRender(host, name + (scheme == ColorScheme::dark ? "-dark" : "-light"));
    }
}

} // namespace

TEST(BetaRecords, StatesSayTheirWordsAndTheSampleStaysTheSame)
{
    EXPECT_EQ(localizedWord(TarvikPublishState::inReview), TarvikL10n::s("publish.state.inreview"));
    // If the lookup merely handed back its key, both sides of the line above would still agree.
    // This line rules that out.
    EXPECT_NE(localizedWord(TarvikPublishState::inReview), "publish.state.inreview");
    // Raw names are matched with their case: "Invited" finds nothing, while "installed" finds its
    // state.
    EXPECT_EQ(tarvik::enumFromRawName<TarvikTesterState>("Invited"), std::nullopt);
    EXPECT_EQ(tarvik::enumFromRawName<TarvikTesterState>("installed"), TarvikTesterState::installed);

    const auto& sample = TarvikBetaBuild::sample();
    ASSERT_EQ(sample.size(), 2u);
    EXPECT_EQ(sample[0].state, TarvikBetaBuildState::live);
    EXPECT_EQ(sample[0].testers[0].state, TarvikTesterState::opened);
    EXPECT_NE(sample[0].testers[0].id, sample[1].testers[0].id);
    // Comparing addresses shows that both calls return one object, so the ids in it stay the same
    // from call to call.
    EXPECT_EQ(&TarvikBetaBuild::sample(), &sample);
    // This is a copy, so emptying its long time leaves the shared sample as it was for later
    // tests.
    auto withEmptyLong = sample[1];
    withEmptyLong.timeLong = "";
    EXPECT_NE(withEmptyLong, sample[1]);
}

TEST(BetaHub, SheetsOpenFromTheScreenAndReportToItsOwner)
{
    // The callbacks write into these two variables by reference, so they are declared before the
    // host and outlive it.
    std::vector<std::string> shared;
    int published = 0;
    TarvikBetaHub empty{.projectName = "Orb", .nextVersion = "1.1", .onShare = [&](const std::string& notes) {
                            shared.push_back(notes);
                        }};
    empty.onPublish = [&] { ++published; };
    TestHost host(View(empty), {390, 844});
    host.find(text(TarvikL10n::s("beta.action.share"))).tap();
    // The hub has no builds, so the button counts 0 testers. The assertion stops the test here if
    // the sheet did not open, since the next steps type and tap in it.
    ASSERT_TRUE(host.contains(text(TarvikL10n::s("beta.preflight.send", {0}))));
    host.findAll(tarvik::views::kind("TextField")).back().type("Try the timer");
    host.find(text(TarvikL10n::s("beta.preflight.send", {0}))).tap();
    EXPECT_EQ(shared, std::vector<std::string>{"Try the timer"});
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("beta.preflight.send", {0}))));

    host.find(text(TarvikL10n::s("beta.publish.title"))).tap();
    // Nothing checked the screenshots or the age rating, so neither is shown as passed.
    EXPECT_EQ(host.findAll(text(TarvikL10n::s("beta.publish.value.unchecked"))).size(), 2u);
    EXPECT_FALSE(host.contains(text("4+")));
    host.find(text(TarvikL10n::s("beta.publish.submit"))).tap();
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("beta.publish.submit"))));

    // The tester count comes from the first build, whatever the later ones hold.
    TestHost two(
        View(TarvikBetaHub{.builds = {build(TarvikBetaBuildState::replaced, 0), build(TarvikBetaBuildState::live, 5)},
                           .projectName = "Orb",
                           .nextVersion = "1.1",
                           .preflightInitiallyOpen = true}),
        {390, 844});
    // The first build has 0 testers and the second 5. A count of 5 here would mean the live build
    // or the sum had been used.
    EXPECT_TRUE(two.contains(text(TarvikL10n::s("beta.preflight.send", {0}))));
}

TEST(BetaHub, TesterRowsFollowTheTextSize)
{
    const TarvikBetaHub hub{
        .builds = {build(TarvikBetaBuildState::live, 1, 1)}, .projectName = "Orb", .nextVersion = "1.1"};
    TestHost standard(View(hub), {390, 844});
    // The lone "T" is the first letter of "Tester 0". At the standard size it stands in the row;
    // at accessibility3 it is gone while the full name stays.
    EXPECT_TRUE(standard.contains(text("T")));
    EXPECT_TRUE(standard.contains(text(TarvikL10n::s("beta.build.notes", {1}))));
    TestHost large(View(hub), {390, 844},
                   EnvironmentValues().with<DynamicTypeSizeKey>(DynamicTypeSize::accessibility3));
    EXPECT_FALSE(large.contains(text("T")));
    EXPECT_TRUE(large.contains(text("Tester 0")));
}

TEST(BetaHub, Renders)
{
    // The sample is copied before the expired build is added, so the shared list keeps its two
    // entries and this picture shows three builds.
    auto builds = TarvikBetaBuild::sample();
    builds.push_back(build(TarvikBetaBuildState::expired, 2));
    const std::vector<TarvikPublishedApp> published{{Uuid::random(), "Orb", "1.0", TarvikPublishState::live, "2w"},
                                                    {Uuid::random(), "Orb", "1.1", TarvikPublishState::inReview, "1h"}};
    const TarvikBetaHub hub{.builds = builds, .projectName = "Orb", .nextVersion = "1.1", .published = published};
    render(View(hub), "beta-hub");
    render(View(hub), "beta-hub-accessibility-size",
           EnvironmentValues().with<DynamicTypeSizeKey>(DynamicTypeSize::accessibility2));
    // With no builds and nothing published the hub has to draw its empty state.
    render(View(TarvikBetaHub{.projectName = "Orb", .nextVersion = "1.1"}), "beta-hub-empty");
    render(View(TarvikPreflightSheet{"Orb", "1.1 (6)", 3}), "beta-preflight-sheet");
    render(View(TarvikPublishSheet{"Orb", "1.1"}), "beta-publish-sheet");
}

} // namespace betaTests
