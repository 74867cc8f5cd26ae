/*
 * Checks the project value types and the tile that stands for a project. A kind is followed
 * through its raw string, symbol, JSON form and localized texts; a project through equality and
 * hashing; the tile through pixels rendered off screen. The tests share sampleProject(), change
 * one aspect of a copy and compare it with the untouched value, so the result shows which fields
 * count.
 */
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Creation/ProjectMark.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/PixelTesting.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <unordered_set>

namespace tarvik::testing {
namespace projectKind = tarvik::projectKind;

namespace {

// The ids are fixed rather than random, so two calls give equal projects. The hash set and render
// tests below depend on that. There are two files so that their order can be swapped, and the icon
// is absent so that it can be told from an empty one.
TarvikProject sampleProject()
{
    return TarvikProject(*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), "Orbit", TarvikProjectKind::game,
                         "A small game", std::nullopt,
                         {{*Uuid::parse("00000000-0000-4000-8000-000000000001"), "main.swift", "doc"},
                          {*Uuid::parse("00000000-0000-4000-8000-000000000002"), "README", "book"}},
                         "Just now", false);
}

} // namespace

TEST(TarvikProjectKind, TheSixKindsReadTheirRawValuesExactlyAndNothingElse)
{
    const struct {
        TarvikProjectKind kind;
        const char* raw;
        const char* symbol;
    } kinds[] = {
        {TarvikProjectKind::app, "app", "square.grid.2x2"},    {TarvikProjectKind::site, "site", "globe"},
        {TarvikProjectKind::game, "game", "gamecontroller"},   {TarvikProjectKind::dashboard, "dashboard", "chart.bar"},
        {TarvikProjectKind::automation, "automation", "bolt"}, {TarvikProjectKind::other, "other", "folder"},
    };
    // Stops the test on a length mismatch, since the loop indexes allCases() by positions in this
    // table. The table's order counts too: case and row are compared index by index.
    ASSERT_EQ(projectKind::allCases().size(), std::size(kinds));
    for (std::size_t index = 0; index < std::size(kinds); ++index) {
        const auto& expected = kinds[index];
        SCOPED_TRACE(expected.raw);
        EXPECT_EQ(projectKind::allCases()[index], expected.kind);
        EXPECT_EQ(projectKind::fromRawValue(expected.raw), expected.kind);
        EXPECT_EQ(projectKind::symbol(expected.kind), expected.symbol);
        EXPECT_TRUE(views::hasSystemImage(expected.symbol));
        // The JSON form is the bare raw string in quotes, and reading it back must give the same
        // kind.
        EXPECT_EQ(json::dump(json::encode(expected.kind)), "\"" + std::string(expected.raw) + "\"");
        EXPECT_EQ(json::decode<TarvikProjectKind>(json::parse("\"" + std::string(expected.raw) + "\"")), expected.kind);
        EXPECT_EQ(projectKind::localizedName(expected.kind), TarvikL10n::s("project." + std::string(expected.raw)));
        // A name that equals its lookup key would put text such as "project.app" before the user.
        EXPECT_NE(projectKind::localizedName(expected.kind), "project." + std::string(expected.raw));
        EXPECT_EQ(projectKind::localizedDetail(expected.kind),
                  TarvikL10n::s("project." + std::string(expected.raw) + ".detail"));
    }
    // Matching is exact: case is not folded, blanks are not trimmed and a longer word with a valid
    // start is refused. The raw reader answers with an empty result, the JSON decoder with an
    // exception.
    for (const char* other : {"App", " app", "", "apps"}) {
        EXPECT_FALSE(projectKind::fromRawValue(other)) << other;
        EXPECT_THROW(json::decode<TarvikProjectKind>(json::Value(other)), json::DecodeError) << other;
    }
}

TEST(TarvikProject, EveryFieldTakesPartInEqualityAndHashing)
{
    const TarvikProject original = sampleProject();
    TarvikProject pinned = original;
    pinned.isPinned = true;
    TarvikProject reordered = original;
    std::swap(reordered.files[0], reordered.files[1]);
    TarvikProject emptyIcon = original;
    // An icon that is present but holds no bytes is not the same as no icon.
    emptyIcon.iconData = std::vector<std::uint8_t>{};
    // The fields are copied from the original and just the id is new, so this one differs by
    // identity alone.
    TarvikProject sameFields(Uuid::random(), original.name, original.kind, original.summary, original.iconData,
                             original.files, original.updated, original.isPinned);
    for (const TarvikProject* different : {&pinned, &reordered, &emptyIcon, &sameFields}) {
        EXPECT_NE(*different, original);
        EXPECT_NE(std::hash<TarvikProject>{}(*different), std::hash<TarvikProject>{}(original));
    }
    // The original and a fresh sample are equal and fall into one entry; the pinned copy adds the
    // second.
    const std::unordered_set<TarvikProject> kept{original, sampleProject(), pinned};
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ((TarvikProjectAction{TarvikProjectAction::Rename{"A"}}),
              (TarvikProjectAction{TarvikProjectAction::Rename{"A"}}));
    EXPECT_NE((TarvikProjectAction{TarvikProjectAction::Rename{"A"}}),
              (TarvikProjectAction{TarvikProjectAction::Rename{"B"}}));
}

TEST(TarvikProjectMark, HasRoundedCornersAndDrawsNoPickedIcon)
{
    // Both sizes scale with the side: 40 × 0.28 = 11.2 and 40 × 0.44 = 17.6.
    EXPECT_DOUBLE_EQ(TarvikProjectMark::cornerRadius(40), 11.2);
    EXPECT_DOUBLE_EQ(TarvikProjectMark::symbolSize(40), 17.6);
    const auto render = [](const TarvikProject& project) {
        // A 40-point tile with 4 points of padding on both sides fills the 48-point window.
        // Magenta behind it marks the places the tile leaves uncovered.
        views::ImageHost host(
            views::View(TarvikProjectMark(project, 40)).padding(4).background(views::Color::rgb(1, 0, 1)), {48, 48}, 2);
        return host.render();
    };
    TarvikProject withIcon = sampleProject();
    withIcon.iconData = std::vector<std::uint8_t>(64, 0xff);
    const QImage plain = render(sampleProject());
    EXPECT_EQ(render(withIcon), plain);
    // The tile's corner lies outside its rounded outline; its middle is the symbol.
    EXPECT_EQ(pixelAt(plain, 4.5, 4.5, 2), QColor(255, 0, 255));
    EXPECT_NE(pixelAt(plain, 4 + 20, 4 + 3, 2), QColor(255, 0, 255));
    // A 17.6-point symbol centred in 40 points starts 11.2 points in, so this 18-point square
    // covers nearly the whole symbol.
    EXPECT_GT(inkWithin(plain, {4 + 11, 4 + 11, 18, 18}, 2), 20);
}

} // namespace tarvik::testing
