/*
 * Checks the sidebar row and its small parts, namely the icon slot, chat dot, count badge and
 * section caption, by frame, by click and by pixel. Rows start from plainRow, and a test sets the
 * fields it is about. Where colour matters the row lies over white and is given the id "row", so
 * the helpers can find it and read a fill as a darkening of the ground. A pointer move must come
 * before the render that is to show it.
 */
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbRowParts.hpp"
#include "TarvikMacApp/OrbTheme/OrbSidebarRow.hpp"
#include "TarvikUI/Widgets/RenderSupport.hpp"

#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>
#include <gtest/gtest.h>

using namespace tarvik::views;
using tarvik::testing::expectTextsDrawn;
using tarvik::testing::near;
using tarvik::testing::pixelAt;
using tarvik::testing::writeRender;
namespace views = tarvik::views;

namespace {

constexpr Size rowHostSize{300, 60};

// The id lets a test see whether the row still shows this view or has put a chevron in its place.
View leadingSquare()
{
    return Rectangle().fill(Color::red).frame({.width = 15, .height = 15}).id("leading");
}

// Leaves the subtitle, height, chevron, indent and selection at their defaults, and a click does
// nothing unless an action is passed.
OrbSidebarRow plainRow(std::function<void()> action = [] {})
{
    return OrbSidebarRow{.leading = leadingSquare(), .title = "Design review", .action = std::move(action)};
}

// A point inside the row's highlight that no text or trailing view covers.
QColor highlightAt(TestHost& host)
{
    // Samples 4 points in from the trailing edge at mid-height. The row must carry the id "row",
    // and the image is read at scale 1.
    const Rect row = host.find(views::id("row")).frame();
    return pixelAt(host.render(), row.maxX() - 4, row.midY(), 1);
}

// The extent of the pixels darker than `lightness` inside `area` (in pixels).
QRect inkBounds(const QImage& image, const Rect& area, int lightness = 200)
{
    // A default QRect is null, and uniting it with a pixel gives that pixel, so the result stays
    // empty when nothing is dark enough.
    QRect bounds;
    for (int y = int(area.minY()); y < int(area.maxY()); ++y)
        for (int x = int(area.minX()); x < int(area.maxX()); ++x)
            if (image.pixelColor(x, y).lightness() < lightness)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

TEST(OrbSidebarRow, HeightFollowsTheSubtitleUnlessFixed)
{
    struct Case {
        std::optional<std::string> subtitle;
        std::optional<double> height;
        double expected;
    };
    // A subtitle raises the natural height from 28 to 36, while a fixed height of 40 holds with or
    // without one.
    const Case cases[] = {
        {"3 chats", std::nullopt, 36},
        {std::nullopt, std::nullopt, 28},
        {"3 chats", 40, 40},
        {std::nullopt, 40, 40},
    };
    for (const auto& entry : cases) {
        OrbSidebarRow row = plainRow();
        row.subtitle = entry.subtitle;
        row.height = entry.height;
        TestHost host(View(row).id("row"), rowHostSize);
        EXPECT_EQ(host.find(views::id("row")).frame().height, entry.expected)
            << entry.subtitle.value_or("-") << " " << entry.height.value_or(0);
    }
}

TEST(OrbSidebarRow, SelectionFillWinsOverHoverFill)
{
    struct Case {
        bool selected;
        bool hovered;
        double fillOpacity; // of the black fill over the white ground
    };
    // A black fill of opacity a over white leaves a red of 255 × (1 − a). Fills 0.04 apart differ
    // by about 10 levels, so a tolerance of 2 tells them apart. A selected row expects the same
    // value hovered or not.
    const Case cases[] = {
        {false, false, 0},
        {false, true, Dad::fill.a},
        {true, false, Dad::fillHover.a},
        {true, true, Dad::fillHover.a},
    };
    for (const auto& entry : cases) {
        OrbSidebarRow row = plainRow();
        row.selected = entry.selected;
        TestHost host(View(Color::white).overlay(View(row).id("row")), rowHostSize);
        if (entry.hovered)
            host.find(views::text("Design review")).hover();
        // Compared tightly: the two fills are only 4 % apart.
        EXPECT_NEAR(highlightAt(host).red(), 255 * (1 - entry.fillOpacity), 2)
            << "selected " << entry.selected << " hovered " << entry.hovered;
    }
}

TEST(OrbSidebarRow, ChevronReplacesTheLeadingViewOnlyWhileHovered)
{
    for (auto chevron : {OrbSidebarRow::Chevron::closed, OrbSidebarRow::Chevron::open}) {
        OrbSidebarRow row = plainRow();
        row.chevron = chevron;
        TestHost host(View(Color::white).overlay(View(row).id("row")), rowHostSize);
        // Measured before the pointer arrives, because the leading view is gone during the hover
        // and the chevron is looked for in its place.
        const Rect slot = host.find(views::id("leading")).frame();
        host.find(views::text("Design review")).hover();
        EXPECT_FALSE(host.contains(views::id("leading")));
        // "chevron.right" points sideways (taller than wide), "chevron.down" downwards.
        const QRect ink = inkBounds(host.render(), slot);
        // An empty result would make the comparison of width and height below meaningless.
        ASSERT_FALSE(ink.isEmpty());
        if (chevron == OrbSidebarRow::Chevron::closed)
            EXPECT_GT(ink.height(), ink.width());
        else
            EXPECT_GT(ink.width(), ink.height());
        // The far corner of the 300 by 60 host lies below the 28-point row, so this counts as
        // leaving it.
        host.hover({299, 59});
        EXPECT_TRUE(host.contains(views::id("leading")));
    }

    // A row with no chevron keeps its leading view even under the pointer.
    TestHost withoutChevron(View(plainRow()).id("row"), rowHostSize);
    withoutChevron.find(views::text("Design review")).hover();
    EXPECT_TRUE(withoutChevron.contains(views::id("leading")));
}

TEST(OrbSidebarRow, IndentLiesOutsideTheHighlightAndTheClickArea)
{
    int clicks = 0;
    OrbSidebarRow row = plainRow([&] { ++clicks; });
    row.indent = 20;
    // Selected so that a highlight is drawn without hovering, which gives the pixel checks an edge
    // to find.
    row.selected = true;
    TestHost host(View(Color::white).overlay(View(row).id("row")), rowHostSize);
    const Rect frame = host.find(views::id("row")).frame();
    const QImage image = host.render();
    // With an indent of 20, a point 10 in is still bare ground, while one 24 in is 4 points into
    // the highlight.
    EXPECT_TRUE(near(pixelAt(image, frame.minX() + 10, frame.midY(), 1), Color::white, 1));
    EXPECT_FALSE(near(pixelAt(image, frame.minX() + 24, frame.midY(), 1), Color::white, 1));

    // The same spot inside the indent must not trigger the action either.
    host.tap({frame.minX() + 10, frame.midY()});
    EXPECT_EQ(clicks, 0);
    // Transparent parts of the row take clicks too.
    host.tap({frame.maxX() - 4, frame.midY()});
    EXPECT_EQ(clicks, 1);
}

TEST(OrbCountBadge, TextAndShapeByCount)
{
    struct Case {
        long long count;
        std::optional<std::string> text;
    };
    // Zero and negative counts show nothing, 99 is the last number written out, and from 100 on
    // the text is 99+.
    const Case cases[] = {
        {0, std::nullopt}, {-3, std::nullopt}, {7, "7"}, {10, "10"}, {99, "99"}, {100, "99+"}, {12345, "99+"},
    };
    for (const auto& entry : cases) {
        TestHost host(View(OrbCountBadge{entry.count}).id("badge"), {100, 40});
        const auto texts = host.findAll(views::kind("Text"));
        if (!entry.text) {
            EXPECT_TRUE(texts.empty()) << entry.count;
            // Without text there is no badge to measure.
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << entry.count;
        EXPECT_EQ(texts.front().text(), entry.text);
        const Rect badge = host.find(views::id("badge")).frame();
        const Rect label = texts.front().frame();
        EXPECT_EQ(badge.height, 17);
        // From two digits on, the width is the label's plus 10 but not under 17, so a label 14
        // wide gives 24.
        if (entry.count < 10)
            EXPECT_EQ(badge.width, 17) << entry.count; // a one-digit count sits in a circle
        else
            EXPECT_NEAR(badge.width, std::max(17.0, label.width + 10), 0.5) << entry.count;
    }
}

TEST(OrbRowParts, IconSlotDotAndCaption)
{
    // A row without a symbol keeps the same 15 by 15 slot, so titles line up with those of rows
    // that have one.
    for (const auto& name : {std::optional<std::string>("magnifyingglass"), std::optional<std::string>()}) {
        TestHost host(View(OrbRowIcon{name}).id("icon"), {100, 40});
        EXPECT_EQ(host.find(views::id("icon")).frame().size(), (Size{15, 15}));
    }

    for (bool unread : {true, false}) {
        TestHost host(View(Color::white).overlay(View(OrbChatDot{unread}).id("dot")), {100, 40});
        EXPECT_EQ(host.find(views::id("dot")).frame().size(), (Size{34, 34}));
        // The unread dot is 6 points across and dark; the read one 4 points and faint.
        host.setScale(2);
        const QImage image = host.render();
        // At scale 2 the 6-point dot spans 12 pixels and the 4-point one 8. The limit of 254
        // counts almost anything short of white, as the faint dot could be lighter than the
        // default of 200.
        const QRect dot = inkBounds(image, {0, 0, double(image.width()), double(image.height())}, 254);
        EXPECT_NEAR(dot.width(), unread ? 12 : 8, 1);
        // The point (50, 20) is the centre of the 100 by 40 host. The unread dot must be darker
        // than 60 there and the read one must not.
        EXPECT_EQ(pixelAt(image, 50, 20, 2).lightness() < 60, unread);
    }

    TestHost caption(OrbSectionLabel{"Teams & straße"}, {300, 60});
    // Upper-casing turns ß into SS, so the caption is one letter longer than its source.
    EXPECT_TRUE(caption.contains(views::text("TEAMS & STRASSE")));
    EXPECT_EQ(caption.find(views::text("TEAMS & STRASSE")).frame().x, 10);
}

TEST(OrbSidebarRow, RendersTheSidebarPieces)
{
    // Puts the pieces together in one column, mixing selected, indented, badged and chevron rows,
    // so one picture shows how they line up.
    struct Gallery {
        View body() const
        {
            return VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                          {View(OrbSidebarRow{.leading = OrbRowIcon{"square.and.pencil"}, .title = "New chat"}),
                           View(OrbSidebarRow{.leading = OrbRowIcon{std::nullopt}, .title = "No symbol"}),
                           View(OrbSectionLabel{"Agents"}),
                           View(OrbSidebarRow{.leading = OrbChatDot{true},
                                              .title = "Quarterly plan",
                                              .subtitle = "Luna · 2 min ago",
                                              .selected = true,
                                              .trailing = OrbCountBadge{3}}),
                           View(OrbSidebarRow{.leading = OrbChatDot{false},
                                              .title = "Launch notes",
                                              .indent = 20,
                                              .trailing = OrbCountBadge{120}}),
                           View(OrbSidebarRow{.leading = OrbRowIcon{"person.2"},
                                              .title = "Hovered group",
                                              .chevron = OrbSidebarRow::Chevron::open})
                               .id("group")})
                .frame({.width = 260})
                .padding(8);
        }
    };
    // The host is 276 wide: the column's 260 plus 8 of padding on both sides.
    TestHost host(View(Color::white).overlay(Gallery{}), {276, 260});
    host.find(views::text("Hovered group")).hover();
    writeRender(host, "orb-rows");
    expectTextsDrawn(host,
                     {"New chat", "No symbol", "Quarterly plan", "Luna · 2 min ago", "Launch notes", "Hovered group"});
    // The chosen row is filled and the hovered one lit; a plain row shows the page behind it.
    host.setScale(2);
    const QImage image = host.render();
    // Reads the pixel 6 points after the title's end, where the row's own background shows and no
    // letter covers it. Frames are in points, so the scale of 2 is passed along.
    const auto besideTitle = [&](const std::string& title) {
        const Rect frame = host.find(views::text(title)).frame();
        return pixelAt(image, frame.maxX() + 6, frame.midY(), 2);
    };
    EXPECT_NE(besideTitle("Quarterly plan"), QColor(Qt::white));
    // The pointer has stayed on this row since the hover above, so its fill is in this second
    // render too.
    EXPECT_NE(besideTitle("Hovered group"), QColor(Qt::white));
    EXPECT_EQ(besideTitle("No symbol"), QColor(Qt::white));
}
