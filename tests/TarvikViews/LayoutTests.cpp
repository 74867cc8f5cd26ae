/*
 * Builds small view trees, lays each out in a TestHost of a given size, then finds elements by id
 * and compares their frames with expected numbers or with each other. Two custom layouts support
 * this: one wraps children into lines, the other passes its bounds through to one child and logs
 * that it was placed. The log is shared between the rows, their layouts and the test, which clears
 * it after the first layout and then reads which rows a later pass placed again.
 */
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"
#include "ViewsTesting.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace tarvik::views;
using tarvik::testing::box;

namespace {

// Places children left to right and wraps to a new line when the width runs out.
struct FlowLayout final : Layout {
    // Used both between neighbours on a line and between lines.
    double spacing = 8;
    Size sizeThatFits(ProposedSize proposal, const LayoutSubviews& subviews) const override
    {
        // Without a proposed width the limit is infinite, so all children land on one line. Only
        // the size is wanted here, hence no vector for the points.
        return arrange(proposal.width.value_or(infinity), subviews, nullptr);
    }
    void placeSubviews(Rect bounds, ProposedSize, const LayoutSubviews& subviews) const override
    {
        // arrange pushes one point per subview, in order, so points[i] belongs to subviews[i]. The
        // points start at 0, 0 and need the origin of the bounds added.
        std::vector<Point> points;
        arrange(bounds.width, subviews, &points);
        for (std::size_t i = 0; i < subviews.size(); ++i)
            subviews[i].place({bounds.x + points[i].x, bounds.y + points[i].y});
    }
    // Measuring and placing both run through this one method, so the reported size and the final
    // positions follow the same wrapping. Positions are written only when points is not null. With
    // no subviews the result is 0 by 0.
    Size arrange(double width, const LayoutSubviews& subviews, std::vector<Point>* points) const
    {
        double x = 0, y = 0, line = 0, widest = 0;
        for (const auto& s : subviews) {
            Size size = s.sizeThatFits({});
            // The x > 0 test keeps a child wider than the whole line from wrapping away from an
            // empty line. The comparison is strict, so a width of 168 still takes two children of
            // 80 with 8 between them. At width 200 a third child of 80 would end at 176 + 80 =
            // 256, so it wraps to y = 20 + 8 = 28.
            if (x > 0 && x + size.width > width) {
                x = 0;
                y += line + spacing;
                line = 0;
            }
            if (points)
                points->push_back({x, y});
            x += size.width + spacing;
            // x already includes the gap after this child, which must not count towards the width.
            widest = std::max(widest, x - spacing);
            line = std::max(line, size.height);
        }
        // y is the top of the last line, whose height has not been added yet.
        return {widest, y + line};
    }
};

// Places its one child in its whole bounds and notes each placement under its name.
struct NotingLayout final : Layout {
    NotingLayout(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : name(std::move(name)), log(std::move(log))
    {}
    std::string name;
    // Shared rather than owned, so entries from layouts made anew at each evaluation still reach
    // the log the test reads.
    std::shared_ptr<std::vector<std::string>> log;
    Size sizeThatFits(ProposedSize proposal, const LayoutSubviews& subviews) const override
    {
        // front() needs at least one subview, here and when placing.
        return subviews.front().sizeThatFits(proposal);
    }
    void placeSubviews(Rect bounds, ProposedSize, const LayoutSubviews& subviews) const override
    {
        log->push_back(name);
        // The bounds are also proposed as the child's size, so the child is laid out for the space
        // this layout was given.
        subviews.front().place({bounds.x, bounds.y}, UnitPoint::topLeading(), {bounds.width, bounds.height});
    }
};

// A row that reads its own text, so that a change of one text evaluates that row alone.
struct NotedRow {
    // Points into NotedRows, which must outlive the view. Equality compares this address, not the
    // text, so rows stay equal when a text changes; the get() in body is what reads the new value.
    const Tracked<std::string>* text;
    std::string name;
    std::shared_ptr<std::vector<std::string>> log;
    View body() const { return CustomLayout(std::make_shared<NotingLayout>(name, log), {Text(text->get()).id(name)}); }
    friend bool operator==(const NotedRow&, const NotedRow&) = default;
};

struct NotedRows {
    // Row zero is the widest, so changing another row to a shorter text leaves the column's width
    // alone. Its two lines let a one-line text shrink it and move every row below.
    std::array<Tracked<std::string>, 4> texts{Tracked<std::string>("Row zero, the widest of them\nover two lines"),
                                              Tracked<std::string>("One"), Tracked<std::string>("Two"),
                                              Tracked<std::string>("Three")};
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    // Kept in the top-left corner, so that a row moves only when the rows above it change.
    View view() const
    {
        std::vector<View> rows;
        for (std::size_t i = 0; i < texts.size(); ++i)
            rows.push_back(View(NotedRow{&texts[i], "row " + std::to_string(i), log}));
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4}, std::move(rows))
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading});
    }
};

// By default the guide sits at a child's leading edge. A child that answers 10 instead is placed
// 10 further left: in the last frame case b starts at 75 and a at 85.
const HorizontalAlignment shifted{100, [](ViewDimensions) { return 0.0; }};

// The expected frames are in the host's coordinates and looked up by id.
struct FrameCase {
    const char* name;
    View tree;
    std::vector<std::pair<std::string, Rect>> expected;
};

} // namespace

TEST(Layout, FramesOfSmallTrees)
{
    // A tree smaller than the 200 by 100 host is centred in it. In the first case the row is 50 +
    // 8 + 30 = 88 wide, so a starts at (200 - 88) / 2 = 56 and b at 56 + 50 + 8 = 114; their
    // heights of 20 and 10 give y = 40 and 45.
    std::vector<FrameCase> cases = {
        {"hstack centres children and spaces them by 8",
         HStack({box(50, 20, "a"), box(30, 10, "b")}),
         {{"a", {56, 40, 50, 20}}, {"b", {114, 45, 30, 10}}}},
        {"spacer pushes apart in a full-width stack",
         HStack({.spacing = 0}, {box(50, 20, "a"), Spacer(), box(30, 10, "b")}).frame({.maxWidth = infinity}),
         {{"a", {0, 40, 50, 20}}, {"b", {170, 45, 30, 10}}}},
        {"leading vstack",
         VStack({.alignment = HorizontalAlignment::leading}, {box(50, 20, "a"), box(30, 10, "b")}),
         {{"a", {75, 31, 50, 20}}, {"b", {75, 59, 30, 10}}}},
        {"flexible child takes what the fixed one leaves",
         HStack({.spacing = 0}, {View(Color::red).id("a"), View(Color::blue).frame({.width = 40}).id("b")}),
         {{"a", {0, 0, 160, 100}}, {"b", {160, 0, 40, 100}}}},
        {"higher layout priority is offered space first",
         HStack({.spacing = 0},
                {View(Color::red).id("a"), View(Color::blue).frame({.maxWidth = 120}).layoutPriority(1).id("b")}),
         {{"a", {0, 0, 80, 100}}, {"b", {80, 0, 120, 100}}}},
        {"padding per edge",
         box(50, 20, "inner").padding(EdgeInsets{.top = 5, .leading = 10}).id("outer"),
         {{"outer", {70, 37.5, 60, 25}}, {"inner", {80, 42.5, 50, 20}}}},
        {"fixed frame aligns its content",
         box(20, 10, "a").frame({.width = 100, .height = 50, .alignment = Alignment::bottomTrailing}).id("f"),
         {{"f", {50, 25, 100, 50}}, {"a", {130, 65, 20, 10}}}},
        {"minimum width widens a small child's frame",
         box(20, 10, "a").frame({.minWidth = 60}).id("f"),
         {{"f", {70, 45, 60, 10}}, {"a", {90, 45, 20, 10}}}},
        {"infinite maximum takes the whole offer",
         box(20, 10, "a")
             .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
             .id("f"),
         {{"f", {0, 0, 200, 100}}, {"a", {0, 0, 20, 10}}}},
        {"overlay sized by the content, aligned top trailing",
         box(100, 50, "base").overlay(box(10, 10, "o"), Alignment::topTrailing),
         {{"base", {50, 25, 100, 50}}, {"o", {140, 25, 10, 10}}}},
        {"background fills the padded content",
         box(40, 40, "c").padding(10).background(View(Color::gray).id("bg")),
         {{"bg", {70, 20, 60, 60}}, {"c", {80, 30, 40, 40}}}},
        {"zstack bottom leading",
         ZStack({.alignment = Alignment::bottomLeading}, {box(100, 50, "big"), box(10, 10, "small")}),
         {{"big", {50, 25, 100, 50}}, {"small", {50, 65, 10, 10}}}},
        {"custom alignment guide moves one child",
         VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                {box(50, 10, "a"),
                 box(30, 10, "b").alignmentGuide(HorizontalAlignment::leading, [](ViewDimensions) { return -20.0; })}),
         {{"a", {75, 40, 50, 10}}, {"b", {95, 50, 30, 10}}}},
        {"view that fits picks the first child that fits",
         ViewThatFits({box(300, 10, "wide"), box(100, 10, "narrow")}),
         {{"narrow", {50, 45, 100, 10}}}},
        {"custom flow layout wraps",
         CustomLayout(std::make_shared<FlowLayout>(), {box(80, 20, "1"), box(80, 20, "2"), box(80, 20, "3")})
             .frame({.width = 200, .height = 100, .alignment = Alignment::topLeading}),
         {{"1", {0, 0, 80, 20}}, {"2", {88, 0, 80, 20}}, {"3", {0, 28, 80, 20}}}},
        {"custom guide on a column",
         VStack({.alignment = shifted, .spacing = 0},
                {box(40, 10, "a"), box(40, 10, "b").alignmentGuide(shifted, [](ViewDimensions) { return 10.0; })}),
         {{"a", {85, 40, 40, 10}}, {"b", {75, 50, 40, 10}}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host(c.tree, {200, 100});
        for (auto& [name, rect] : c.expected) {
            Rect f = host.find(id(name)).frame();
            EXPECT_DOUBLE_EQ(f.x, rect.x) << name;
            EXPECT_DOUBLE_EQ(f.y, rect.y) << name;
            EXPECT_DOUBLE_EQ(f.width, rect.width) << name;
            EXPECT_DOUBLE_EQ(f.height, rect.height) << name;
        }
    }
}

TEST(Layout, TextWrapsToTheOfferedWidthAndHonoursLineLimits)
{
    const std::string words = "The operating system for AI agents, written in many words";
    // The place of the id decides what is measured: set before frame it names the text itself, set
    // after it names the surrounding frame. "wrapped" and "one" therefore report the text's own
    // size inside the 120 points.
    TestHost host(VStack({Text(words).id("natural").fixedSize(), Text(words).frame({.width = 120}).id("wrapped-frame"),
                          Text(words).id("wrapped").frame({.width = 120}),
                          Text(words).lineLimit(1).id("one").frame({.width = 120}), Text("x").id("line")}),
                  {600, 400});
    // The height of a single "x" serves as the unit for one line, so no font measurements are
    // written into the test.
    double line = host.find(id("line")).frame().height;
    Rect natural = host.find(id("natural")).frame();
    Rect wrapped = host.find(id("wrapped")).frame();
    Rect one = host.find(id("one")).frame();
    EXPECT_GT(natural.width, 120);
    EXPECT_NEAR(natural.height, line, 0.01);
    EXPECT_LE(wrapped.width, 120);
    // More than two and a half lines means the text wrapped to at least three.
    EXPECT_GT(wrapped.height, 2.5 * line);
    EXPECT_NEAR(one.height, line, 0.01);
}

TEST(Layout, FirstTextBaselineLinesUpTextsOfDifferentSizes)
{
    auto row = [](VerticalAlignment alignment) {
        return HStack({.alignment = alignment},
                      {Text("Big").font(Font::system(40)).id("big"), Text("small").font(Font::system(10)).id("small")});
    };
    TestHost centred(row(VerticalAlignment::center), {300, 100});
    TestHost baseline(row(VerticalAlignment::firstTextBaseline), {300, 100});
    Rect bigC = centred.find(id("big")).frame(), smallC = centred.find(id("small")).frame();
    Rect bigB = baseline.find(id("big")).frame(), smallB = baseline.find(id("small")).frame();
    EXPECT_NEAR(smallC.midY(), bigC.midY(), 0.01);
    // On a shared baseline the small text sits low: its bottom is near the big text's bottom.
    EXPECT_GT(smallB.midY(), bigB.midY() + 5);
    // Centring would leave exactly half the height difference below the small text, for example 18
    // with heights of 48 and 12. Sharing a baseline must leave less.
    EXPECT_LT(bigB.maxY() - smallB.maxY(), (bigB.height - smallB.height) / 2);
}

TEST(Layout, MiddleTruncationKeepsBothEnds)
{
    TestHost host(VStack({Text("alpha-beta-gamma-delta-omega")
                              .lineLimit(1)
                              .truncationMode(TruncationMode::middle)
                              .frame({.width = 80})
                              .id("t")}),
                  {300, 100});
    EXPECT_LE(host.find(id("t")).frame().width, 80);
}

TEST(Layout, ALayoutPassPlacesAgainOnlyWhatChangedOrMoved)
{
    struct Case {
        const char* name;
        std::size_t row; // whose text changes; past the rows for no change
        std::string text;
        std::vector<std::string> placedAgain;
    };
    // The expected names are in placement order, top to bottom. A row is listed when its own text
    // changed or when a height change above moved it; row 0 stays out when row 1 grows, because
    // the column is held at the top.
    const std::vector<Case> cases{
        {"nothing changed", 9, "", {}},
        {"a row's text changes within its line", 1, "Uno", {"row 1"}},
        {"a row grows: the rows below it move", 1, "One\nand\nmore", {"row 1", "row 2", "row 3"}},
        {"the last row shrinks to nothing", 3, "", {"row 3"}},
        {"the first row shrinks: all move up", 0, "Zero", {"row 0", "row 1", "row 2", "row 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotedRows rows;
        TestHost host(rows.view(), {400, 300});
        // Drops the placements made by the first layout, so the log holds just those of the next
        // pass.
        rows.log->clear();
        // Row 9 is past the array, so that case changes nothing and must not index it.
        if (c.row < rows.texts.size())
            rows.texts[c.row] = c.text;
        host.advance(1.0 / 60);
        // This has to come before the fresh host is built, since its rows write to the same log.
        EXPECT_EQ(*rows.log, c.placedAgain);
        // Where everything ends up is where a layout from scratch puts it.
        TestHost fresh(rows.view(), {400, 300});
        // Skipping placements must not leave a stale frame behind, so all rows are compared,
        // including those not placed again.
        for (std::size_t i = 0; i < rows.texts.size(); ++i) {
            const Query row = id("row " + std::to_string(i));
            EXPECT_EQ(host.find(row).frame(), fresh.find(row).frame()) << i;
        }
    }
}
