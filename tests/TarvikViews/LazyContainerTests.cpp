#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"
#include "ViewsTesting.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace tarvik::views;
using tarvik::testing::box;

namespace {

View fill(double h, const std::string& name)
{
    return View(Color::red).frame({.height = h}).id(name);
}

View topLeading(View content)
{
    return content.frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading});
}

void expectFrame(TestHost& host, const std::string& name, Rect expected)
{
    Rect f = host.find(id(name)).frame();
    EXPECT_NEAR(f.x, expected.x, 1e-9) << name;
    EXPECT_NEAR(f.y, expected.y, 1e-9) << name;
    EXPECT_NEAR(f.width, expected.width, 1e-9) << name;
    EXPECT_NEAR(f.height, expected.height, 1e-9) << name;
}

using Frames = std::vector<std::pair<std::string, Rect>>;

// A cell that records that it was built, identified by its index.
struct Cell {
    int index;
    std::set<int>* built;
    FrameOptions frame;
    View body() const
    {
        built->insert(index);
        return Text(std::to_string(index)).frame(frame).id(std::to_string(index));
    }
};

std::vector<int> upTo(int count)
{
    std::vector<int> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<std::size_t>(i)] = i;
    return out;
}

View cells(int count, std::set<int>* built, FrameOptions frame)
{
    return ForEach(
        upTo(count), [](int i) { return i; },
        [built, frame](int i) -> View {
            return Cell{i, built, frame};
        });
}

// A bar as tall as `height`, evaluated alone when the height changes.
struct Bar {
    const Tracked<double>* height;
    View body() const { return View(Color::blue).frame({.height = height->get()}); }
    friend bool operator==(const Bar&, const Bar&) = default;
};

// The content under a reader whose proxy the test keeps to scroll with.
View keepingProxy(std::optional<ScrollViewProxy>* proxy, View content)
{
    return ScrollViewReader([proxy, content](ScrollViewProxy p) {
        *proxy = p;
        return content;
    });
}

} // namespace

TEST(LazyGrid, FramesOfSmallGrids)
{
    using Item = GridItem::Size;
    struct Case {
        const char* name;
        View grid;
        Frames expected;
    };
    std::vector<Case> cases = {
        {"fixed columns, each item's spacing after it, cells centred in their line",
         LazyVGrid({{Item::fixed(50), 4}, {Item::fixed(30)}}, {.spacing = 0},
                   {box(20, 10, "a"), box(20, 20, "b"), box(20, 10, "c")}),
         {{"a", {15, 5, 20, 10}}, {"b", {59, 0, 20, 20}}, {"c", {15, 20, 20, 10}}}},
        {"flexible columns share the width, the bounded one served first",
         LazyVGrid({{Item::flexible()}, {Item::flexible(10, 50)}}, {box(20, 10, "a"), box(20, 10, "b")}),
         {{"a", {61, 0, 20, 10}}, {"b", {165, 0, 20, 10}}}},
        {"adaptive fits as many columns of its minimum as the width holds and widens them",
         LazyVGrid({{Item::adaptive(40), 10}}, {.spacing = 5},
                   {fill(10, "0"), fill(10, "1"), fill(10, "2"), fill(10, "3"), fill(10, "4")}),
         {{"0", {0, 0, 42.5, 10}}, {"1", {52.5, 0, 42.5, 10}}, {"3", {157.5, 0, 42.5, 10}}, {"4", {0, 15, 42.5, 10}}}},
        {"adaptive columns stop at their maximum and the grid hugs them",
         LazyVGrid({{Item::adaptive(45, 50), 10}}, {fill(10, "0"), fill(10, "1"), fill(10, "2")}).id("grid"),
         {{"grid", {0, 0, 170, 10}}, {"0", {0, 0, 50, 10}}, {"2", {120, 0, 50, 10}}}},
        {"a column's alignment overrides the grid's",
         LazyVGrid({{Item::fixed(60)}, {Item::fixed(60), std::nullopt, Alignment::topLeading}},
                   {.alignment = HorizontalAlignment::trailing, .spacing = 0},
                   {box(20, 30, "a"), box(20, 10, "b"), box(20, 10, "c")}),
         {{"a", {40, 0, 20, 30}}, {"b", {68, 0, 20, 10}}, {"c", {40, 30, 20, 10}}}},
        {"a horizontal grid fills its rows column by column",
         LazyHGrid({{Item::fixed(20)}, {Item::fixed(30)}}, {.spacing = 5},
                   {box(40, 10, "a"), box(10, 30, "b"), box(20, 10, "c")})
             .id("grid"),
         {{"grid", {0, 0, 65, 58}}, {"a", {0, 5, 40, 10}}, {"b", {15, 28, 10, 30}}, {"c", {45, 5, 20, 10}}}},
        {"a lazy horizontal stack spans the offered height and aligns its cells",
         LazyHStack({.alignment = VerticalAlignment::top, .spacing = 4}, {box(30, 10, "a"), box(20, 40, "b")})
             .id("stack"),
         {{"stack", {0, 0, 54, 100}}, {"a", {0, 0, 30, 10}}, {"b", {34, 0, 20, 40}}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host(topLeading(c.grid), {200, 100});
        for (auto& [name, rect] : c.expected)
            expectFrame(host, name, rect);
    }
}

TEST(LazyGrid, AdaptiveColumnCountFollowsTheWidth)
{
    struct Case {
        double width;
        int columns;
        double columnWidth;
    };
    // Columns of at least 100 points, 8 apart.
    for (auto [width, columns, columnWidth] : {Case{100, 1, 100}, Case{207, 1, 207}, Case{208, 2, 100},
                                               Case{300, 2, 146}, Case{316, 3, 100}, Case{60, 1, 100}}) {
        SCOPED_TRACE(width);
        std::set<int> built;
        View grid = LazyVGrid({{GridItem::Size::adaptive(100)}}, {cells(12, &built, {.width = 10, .height = 10})});
        TestHost host(topLeading(grid), {width, 400});
        double firstRow = host.find(id("0")).frame().y;
        int inFirstRow = 0;
        for (int i = 0; i < 12; ++i)
            inFirstRow += host.find(id(std::to_string(i))).frame().y == firstRow;
        EXPECT_EQ(inFirstRow, columns);
        EXPECT_NEAR(host.find(kind("LazyVGrid")).frame().width, columns * columnWidth + 8 * (columns - 1), 1e-9);
    }
}

TEST(LazyGrid, BuildsOnlyTheLinesNearTheVisibleAreaAndScrollsToIds)
{
    std::set<int> built;
    std::optional<ScrollViewProxy> proxy;
    // Five columns of 53.6 points; lines 40 high and 8 apart.
    TestHost host(
        keepingProxy(&proxy, ScrollView(LazyVGrid({{GridItem::Size::adaptive(50)}},
                                                  {cells(1000, &built, {.height = 40, .maxWidth = infinity})}))),
        {300, 300});
    EXPECT_TRUE(built.count(0) && built.count(40));
    EXPECT_LT(built.size(), 100u);
    EXPECT_NEAR(host.find(id("4")).frame().x, 4 * 61.6, 1e-9);

    built.clear();
    proxy->scrollTo("500", UnitPoint::top());
    host.frame();
    Rect list = host.find(kind("ScrollView")).frame();
    EXPECT_NEAR(host.find(id("500")).frame().y, list.y, 0.5);
    EXPECT_NEAR(host.find(id("504")).frame().y, list.y, 0.5);
    EXPECT_NEAR(host.find(id("505")).frame().y, list.y + 48, 0.5);
    EXPECT_FALSE(host.contains(id("0")));
    EXPECT_TRUE(built.count(500) && built.count(540));
    EXPECT_FALSE(built.count(250));
    EXPECT_LT(built.size(), 150u);

    host.find(id("500")).scroll(0, 96);
    EXPECT_NEAR(host.find(id("510")).frame().y, list.y, 0.5);
    EXPECT_TRUE(built.count(555));
}

TEST(LazyHStack, BuildsOnlyTheCellsInViewOfAHorizontalScrollViewAndScrollsToIds)
{
    std::set<int> built;
    std::optional<ScrollViewProxy> proxy;
    TestHost host(
        keepingProxy(&proxy, ScrollView({.axis = Axis::horizontal},
                                        LazyHStack({.spacing = 0}, {cells(500, &built, {.width = 30, .height = 20})}))),
        {300, 100});
    Rect list = host.find(kind("ScrollView")).frame();
    EXPECT_EQ(host.find(id("3")).frame(), (Rect{90, 40, 30, 20}));
    EXPECT_LT(built.size(), 40u);
    EXPECT_FALSE(host.contains(id("100")));

    built.clear();
    proxy->scrollTo("400", UnitPoint::leading());
    host.frame();
    EXPECT_NEAR(host.find(id("400")).frame().x, list.x, 0.5);
    EXPECT_FALSE(host.contains(id("0")));
    EXPECT_FALSE(built.count(200));
    EXPECT_LT(built.size(), 40u);

    host.find(id("400")).scroll(60, 0);
    EXPECT_NEAR(host.find(id("402")).frame().x, list.x, 0.5);
}

namespace {

struct LazyRowsModel {
    Tracked<std::vector<double>> heights;
};

// Rows of the model's heights, 4 points apart, in a lazy stack that scrolls.
struct LazyRows {
    LazyRowsModel* model;
    View body() const
    {
        const std::vector<double> heights = model->heights.get();
        return ScrollView(LazyVStack({.spacing = 4}, {ForEach(
                                                         upTo(int(heights.size())), [](int i) { return i; },
                                                         [heights](int i) -> View {
                                                             return fill(heights[std::size_t(i)], std::to_string(i));
                                                         })}));
    }
};

std::vector<double> lazyRowHeights(int count, int seed)
{
    std::vector<double> heights;
    for (int i = 0; i < count; ++i)
        heights.push_back(20 + (i * seed) % 60);
    return heights;
}

// The rows built now, by index.
std::vector<int> builtLazyRows(TestHost& host, std::size_t count)
{
    std::vector<int> built;
    for (int i = 0; i < int(count); ++i) {
        if (host.contains(id(std::to_string(i))))
            built.push_back(i);
    }
    return built;
}

// Every built row has its height and starts 4 points below the row before it.
void expectRowsInOrder(TestHost& host, const std::vector<double>& heights)
{
    std::vector<int> built = builtLazyRows(host, heights.size());
    ASSERT_GT(built.size(), 3u);
    for (std::size_t k = 0; k < built.size(); ++k) {
        Rect row = host.find(id(std::to_string(built[k]))).frame();
        EXPECT_NEAR(row.height, heights[std::size_t(built[k])], 1e-9) << "row " << built[k];
        if (k > 0) {
            ASSERT_EQ(built[k], built[k - 1] + 1) << "the built rows are one run";
            Rect above = host.find(id(std::to_string(built[k - 1]))).frame();
            EXPECT_NEAR(row.y, above.maxY() + 4, 1e-9) << "row " << built[k];
        }
    }
}

// The first row whose bottom is inside the scroll view, with its frame.
std::pair<int, Rect> firstVisibleLazyRow(TestHost& host, std::size_t count)
{
    Rect view = host.find(kind("ScrollView")).frame();
    for (int i : builtLazyRows(host, count)) {
        Rect row = host.find(id(std::to_string(i))).frame();
        if (row.maxY() > view.y)
            return {i, row};
    }
    return {-1, {}};
}

} // namespace

TEST(LazyVStack, ARowThatChangesSizeMovesTheRowsAfterIt)
{
    LazyRowsModel model;
    model.heights = lazyRowHeights(200, 37);
    TestHost host(LazyRows{&model}, {300, 400});
    expectRowsInOrder(host, model.heights.get());
    const double fourth = host.find(id("4")).frame().y;

    std::vector<double> taller = model.heights.get();
    taller[2] += 50;
    model.heights = taller;
    host.frame();
    EXPECT_NEAR(host.find(id("2")).frame().height, taller[2], 1e-9);
    EXPECT_NEAR(host.find(id("4")).frame().y, fourth + 50, 1e-9);
    expectRowsInOrder(host, taller);
}

TEST(LazyVStack, AScrollViewGrownWhereItsRowsStayBuildsTheRowsItNowShows)
{
    // The bar below the rows shrinks: the scroll view grows downwards, its rows keep their frames.
    Tracked<double> barHeight(500);
    std::set<int> built;
    TestHost host(VStack({.spacing = 0}, {ScrollView(LazyVStack({.spacing = 0}, {cells(100, &built, {.height = 20})})),
                                          View(Bar{&barHeight})}),
                  {300, 600});
    ASSERT_FALSE(host.contains(id("24")));
    barHeight = 100;
    host.frame();
    ASSERT_TRUE(host.contains(id("24")));
    EXPECT_NEAR(host.find(id("24")).frame().y, 480, 1e-9);
}

TEST(LazyVStack, AWidthChangeMeasuresTheRowsAgain)
{
    std::vector<std::string> paragraphs;
    for (int i = 0; i < 300; ++i) {
        std::string paragraph = "Paragraph " + std::to_string(i);
        for (int word = 0; word < i % 7; ++word)
            paragraph += " and more";
        paragraphs.push_back(paragraph + " runs on over a few words that wrap when the column narrows");
    }
    auto rows = [&paragraphs](bool lazy) {
        std::vector<View> texts;
        for (std::size_t i = 0; i < paragraphs.size(); ++i)
            texts.push_back(Text(paragraphs[i]).id(std::to_string(i)));
        return ScrollView(lazy ? LazyVStack({.spacing = 4}, texts) : VStack({.spacing = 4}, texts));
    };
    TestHost host(rows(true), {400, 300});
    host.find(kind("ScrollView")).scroll(0, 2000);
    const auto [first, before] = firstVisibleLazyRow(host, paragraphs.size());
    ASSERT_GT(first, 0);
    host.setSize({160, 300});
    host.frame();

    // The row that was first in view stays where it was; every row now in view sits where a plain
    // stack of the same rows puts it at the new width.
    const Rect firstFrame = host.find(id(std::to_string(first))).frame();
    EXPECT_NEAR(firstFrame.y, before.y, 0.5);
    EXPECT_GT(firstFrame.height, before.height);
    TestHost reference(rows(false), {160, 300});
    const double shift = reference.find(id(std::to_string(first))).frame().y - firstFrame.y;
    for (int i : builtLazyRows(host, paragraphs.size())) {
        Rect lazy = host.find(id(std::to_string(i))).frame();
        Rect plain = reference.find(id(std::to_string(i))).frame();
        EXPECT_NEAR(lazy.height, plain.height, 1e-9) << "row " << i;
        EXPECT_NEAR(lazy.y + shift, plain.y, 1e-9) << "row " << i;
    }
}

TEST(LazyVStack, RowsMeasuredAboveTheViewLeaveTheVisibleRowsInPlace)
{
    LazyRowsModel model;
    model.heights = lazyRowHeights(2000, 37);
    TestHost host(LazyRows{&model}, {300, 400});
    Element scroll = host.find(kind("ScrollView"));

    // A jump far into rows never measured: their heights are guessed until they come into view.
    scroll.scroll(0, 30000);
    const auto [anchor, before] = firstVisibleLazyRow(host, 2000);
    ASSERT_GT(anchor, 0);
    host.frame();
    EXPECT_EQ(host.find(id(std::to_string(anchor))).frame(), before);

    // Scrolling back up brings rows never measured into view above; what was in view moves by the
    // scroll and no more.
    for (int step = 1; step <= 3; ++step) {
        scroll.scroll(0, -120);
        EXPECT_NEAR(host.find(id(std::to_string(anchor))).frame().y, before.y + 120 * step, 0.5) << "step " << step;
        expectRowsInOrder(host, model.heights.get());
    }
}

TEST(LazyVStack, RowsChangedOffScreenShowTheirNewSizesWhenTheyComeIntoView)
{
    LazyRowsModel model;
    model.heights = lazyRowHeights(300, 37);
    TestHost host(LazyRows{&model}, {300, 400});
    Element scroll = host.find(kind("ScrollView"));
    // Measure every row once, then come back to the top.
    for (int step = 0; step < 60; ++step)
        scroll.scroll(0, 300);
    scroll.scroll(0, -1e9);

    // New heights, and a row taken out of the middle: rows further down show the new heights.
    std::vector<double> changed = lazyRowHeights(300, 53);
    changed.erase(changed.begin() + 150);
    model.heights = changed;
    host.frame();
    expectRowsInOrder(host, changed);
    for (double offset : {4000.0, 8000.0, 1e9}) {
        scroll.scroll(0, offset);
        expectRowsInOrder(host, changed);
    }
    // The end was where the guessed heights put it; measured now, the next scroll reaches it.
    scroll.scroll(0, 1e9);
    Rect view = host.find(kind("ScrollView")).frame();
    EXPECT_NEAR(host.find(id("298")).frame().maxY(), view.maxY(), 0.5);
    EXPECT_FALSE(host.contains(id("299")));
}

TEST(LazyVStack, ANestedLazyStackBuiltAgainReportsTheHeightItWasMeasuredAt)
{
    // Rows of a lazy stack that are lazy stacks themselves: a title, one block far taller than a
    // guess, a footer.
    std::vector<View> rows;
    for (int row = 0; row < 40; ++row) {
        const std::string name = std::to_string(row);
        rows.push_back(LazyVStack(
            {.spacing = 4}, {fill(20, name + ".title"), fill(1500, name + ".block"), fill(20, name + ".footer")}));
    }
    TestHost host(ScrollView(LazyVStack({.spacing = 10}, rows)), {300, 400});
    Element scroll = host.find(kind("ScrollView"));
    for (int step = 0; step < 200 && !host.contains(id("39.footer")); ++step)
        scroll.scroll(0, 350);
    scroll.scroll(0, -1e9);
    for (int step = 0; step < 200 && !host.contains(id("10.block")); ++step)
        scroll.scroll(0, 350);
    scroll.scroll(0, host.find(id("10.block")).frame().y + 700);
    const Rect block = host.find(id("10.block")).frame();

    // Away until row 10 is dropped, and back by as much: it is built again as the row in view.
    for (const double away : {5000.0, -5000.0}) {
        scroll.scroll(0, away);
        ASSERT_FALSE(host.contains(id("10.block"))) << away;
        scroll.scroll(0, -away);
        ASSERT_TRUE(host.contains(id("10.block"))) << away;
        EXPECT_EQ(host.find(id("10.block")).frame(), block) << away;
        double rowHeight = infinity;
        for (Element& stack : host.findAll(kind("LazyVStack"))) {
            if (stack.frame().minY() <= block.minY() && stack.frame().maxY() >= block.maxY())
                rowHeight = std::min(rowHeight, stack.frame().height);
        }
        EXPECT_EQ(rowHeight, 20 + 4 + 1500 + 4 + 20) << away;
    }
}

namespace {

// A row a tap closes; whether it is open is the row's own view state.
struct ClosingRow {
    std::string name;
    View body(ViewContext& ctx) const
    {
        Binding<bool> open = ctx.state<bool>("open", true);
        return Button([open] { open.set(false); }, Text(name + (open.get() ? " open" : " closed")))
            .frame({.height = 40})
            .id(name);
    }
};

struct ClosingRowsModel {
    Tracked<std::vector<std::string>> names;
};

// The model's rows in a lazy stack that scrolls; each row alone in a lazy stack of its own when
// `nested`, so that the row is built by the inner container.
struct ClosingRows {
    ClosingRowsModel* model;
    bool nested;
    View body() const
    {
        const bool inner = nested;
        return ScrollView(
            LazyVStack({.spacing = 4}, {ForEach(
                                           model->names.get(), [](const std::string& name) { return name; },
                                           [inner](const std::string& name) -> View {
                                               if (inner)
                                                   return LazyVStack({ClosingRow{name}});
                                               return ClosingRow{name};
                                           })}));
    }
};

std::vector<std::string> closingRowNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("row" + std::to_string(i));
    return names;
}

} // namespace

TEST(LazyVStack, ARowKeepsItsViewStateWhileItsIdentityStaysInTheList)
{
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "row inside a nested lazy stack" : "row of the lazy stack");
        ClosingRowsModel model;
        model.names = closingRowNames(300);
        TestHost host(ClosingRows{&model, nested}, {300, 400});
        Element scroll = host.find(kind("ScrollView"));
        host.find(text("row1 open")).tap();
        ASSERT_TRUE(host.contains(text("row1 closed")));

        // Far enough that the row is dropped, then back: it is built again, closed as it was left.
        scroll.scroll(0, 6000);
        ASSERT_FALSE(host.contains(id("row1")));
        scroll.scroll(0, -1e9);
        EXPECT_TRUE(host.contains(text("row1 closed")));
        EXPECT_TRUE(host.contains(text("row2 open")));

        // The identity leaves the list while the row is away: what it kept goes with it, and the
        // same identity coming back later is a new row.
        scroll.scroll(0, 6000);
        std::vector<std::string> without = closingRowNames(300);
        without.erase(without.begin() + 1);
        model.names = without;
        host.frame();
        model.names = closingRowNames(300);
        host.frame();
        scroll.scroll(0, -1e9);
        EXPECT_TRUE(host.contains(text("row1 open")));
    }
}

namespace {

// Rows over one id list, shown with a word that changes while the list stays the very same one.
struct SharedIdRowsModel {
    Tracked<std::shared_ptr<const std::vector<std::string>>> ids;
    Tracked<std::string> word;
};

struct SharedIdRows {
    SharedIdRowsModel* model;
    View body() const
    {
        const auto ids = model->ids.get();
        const std::string word = model->word.get();
        return ScrollView(LazyVStack(
            {.spacing = 4}, {Text("header " + word), ForEachIndexed(ids, [ids, word](std::size_t index) -> View {
                                 return Text((*ids)[index] + " " + word).frame({.height = 40}).id((*ids)[index]);
                             })}));
    }
};

} // namespace

TEST(LazyVStack, RowsOverTheSameIdListShowTheViewsOfTheLatestEvaluation)
{
    SharedIdRowsModel model;
    model.ids = std::make_shared<const std::vector<std::string>>(closingRowNames(300));
    model.word = "a";
    TestHost host(SharedIdRows{&model}, {300, 400});
    Element scroll = host.find(kind("ScrollView"));
    ASSERT_TRUE(host.contains(text("row1 a")));

    // The same list with another word: the header, the rows in view and the rows built only later
    // all show it.
    model.word = "b";
    host.frame();
    EXPECT_TRUE(host.contains(text("header b")));
    EXPECT_TRUE(host.contains(text("row1 b")));
    scroll.scroll(0, 6000);
    std::string later;
    for (int row = 100; row < 200 && later.empty(); ++row)
        if (host.contains(id("row" + std::to_string(row))))
            later = "row" + std::to_string(row);
    ASSERT_FALSE(later.empty());
    EXPECT_TRUE(host.contains(text(later + " b")));

    // Another list, one id fewer: the rows follow it.
    std::vector<std::string> fewer = closingRowNames(300);
    fewer.erase(fewer.begin() + 1);
    model.ids = std::make_shared<const std::vector<std::string>>(std::move(fewer));
    host.frame();
    scroll.scroll(0, -1e9);
    EXPECT_FALSE(host.contains(id("row1")));
    EXPECT_TRUE(host.contains(text("row2 b")));
}

// Rows that stay while the stack's spacing changes move to the new spacing, and a scroll bar's
// length follows it too.
TEST(LazyVStack, RowsThatStayTakeANewSpacing)
{
    Tracked<double> spacing{2};
    struct Spaced {
        Tracked<double>* spacing;
        View body() const
        {
            const auto ids = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"a", "b", "c"});
            return topLeading(ScrollView(
                LazyVStack({.spacing = spacing->get()},
                           {ForEachIndexed(ids, [ids](std::size_t index) { return fill(20, (*ids)[index]); })})));
        }
    };
    TestHost host(Spaced{&spacing}, {100, 400});
    expectFrame(host, "c", {0, 44, 100, 20});
    spacing = 10;
    expectFrame(host, "b", {0, 30, 100, 20});
    expectFrame(host, "c", {0, 60, 100, 20});
}
