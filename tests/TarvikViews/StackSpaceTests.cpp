/*
 * Checks how stacks share out their length and how text reports its size under different
 * proposals. Most tests lay a view out in a host and compare frames found by id with the width the
 * same text takes when unlimited; others call a node's measuring function directly, or render to
 * an image and compare pixels. Measurements may be cached beyond a single host, so the tests about
 * measuring order use two nearly equal colours to keep their entries apart.
 */
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/Internal/Node.hpp"
#include "TarvikViews/Internal/TextLayout.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace tarvik::views;

namespace {

// Long enough to be truncated or wrapped in the narrow slots the tests give it.
const std::string longTitle = "Quarterly planning notes for the design review";

// The width a text wants when nothing limits it.
double idealWidth(View text)
{
    // The fixed size makes the text ignore the host's width, and the 2000 points leave room for it
    // anyway.
    TestHost host(text.fixedSize().id("t"), {2000, 200});
    return host.find(id("t")).frame().width;
}

// A status chip: a fixed-size mark beside a one-line title, padded in a capsule.
View chip(const std::string& title)
{
    // The id is built from the title, so titles within one row have to differ for each to be
    // found.
    return HStack({.spacing = 4}, {Circle().fill(Color::green).frame({.width = 8, .height = 8}),
                                   Text(title).lineLimit(1).id("title:" + title)})
        .padding(EdgeInsets{.top = 4, .leading = 10, .bottom = 4, .trailing = 10})
        .background(Capsule().strokeBorder(Color::gray, 1));
}

} // namespace

// A stack may place a child in the width that child reported. If measuring again at that width
// gave a smaller answer, text that had just fitted would be cut or wrapped once more.
TEST(StackSpace, TextMeasuredAtItsReportedWidthReportsItAgain)
{
    const std::string words = "The operating system for AI agents, written in many words";
    // An empty limit means any number of lines; the trace prints it as 0.
    for (std::optional<int> limit : {std::optional<int>(1), std::optional<int>(2), std::optional<int>()}) {
        TestHost host(Text(words).lineLimit(limit).id("t"), {400, 400});
        // The node is measured directly, so the widths tried below are independent of the host's
        // 400 points.
        tarvik::views::detail::Node* node = host.find(id("t")).node();
        // The uneven step yields fractional widths such as 27.3 and 34.6, where rounding in the
        // reported size would show.
        for (double offered = 20; offered < 420; offered += 7.3) {
            SCOPED_TRACE("limit " + std::to_string(limit.value_or(0)) + ", offered " + std::to_string(offered));
            Size first = node->sizeThatFits({offered, std::nullopt});
            Size again = node->sizeThatFits({first.width, std::nullopt});
            EXPECT_DOUBLE_EQ(again.width, first.width);
            EXPECT_DOUBLE_EQ(again.height, first.height);
        }
    }
}

TEST(StackSpace, LeadingColumnKeepsTruncatedAndShortTextOnItsEdge)
{
    // The long title is truncated to the 60-point column while the short one is narrower than it,
    // so a column that centred or overhung either of them would give them different left edges.
    View column = VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                         {Text(longTitle).lineLimit(1).id("long"), Text("Short").id("short")})
                      .frame({.width = 60, .alignment = Alignment::leading})
                      .id("column");
    // The outer frame fills the host and pins the row to its top left corner, so the column's x is
    // exactly the 120 points of the clear view before it.
    TestHost host(HStack({.alignment = VerticalAlignment::top, .spacing = 0},
                         {View(Color::clear).frame({.width = 120, .height = 1}), column})
                      .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading}),
                  {400, 200});
    EXPECT_DOUBLE_EQ(host.find(id("column")).frame().x, 120);
    EXPECT_DOUBLE_EQ(host.find(id("long")).frame().x, 120);
    EXPECT_DOUBLE_EQ(host.find(id("short")).frame().x, 120);
}

TEST(StackSpace, TruncatedTextInksFromItsLeadingEdge)
{
    // The leftmost dark column of what is drawn, in points.
    auto inkStart = [](View text) {
        // The text gets a 90-point slot that begins 10 points from the left edge of a white
        // background, so any dark pixel belongs to the text.
        ImageHost host(
            View(Color::white)
                .overlay(text.frame({.width = 90, .alignment = Alignment::leading}).padding(EdgeInsets{.leading = 10}),
                         Alignment::leading),
            {200, 40}, 2);
        QImage image = host.render();
        // Columns are scanned from the left, and the first one holding a dark pixel ends the
        // search. At scale 2 a pixel column of 21 is 10.5 points.
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                // The threshold skips the faint fringe of antialiased glyph edges.
                if (image.pixelColor(x, y).lightness() < 160)
                    return x / 2.0;
            }
        }
        // No ink at all gives -1, which the assertion on the whole word turns into a failure
        // instead of a match between two blank images.
        return -1.0;
    };
    // Both texts begin with the same word, so their first glyph should ink at the same place
    // whether or not the end is cut off.
    const double whole = inkStart(Text("Quarterly"));
    const double truncated = inkStart(Text(longTitle).lineLimit(1));
    ASSERT_GT(whole, 9);
    EXPECT_NEAR(truncated, whole, 0.5);
}

// When the ideal widths add up to no more than the row, no title may be shortened, even where an
// equal share of the row would be less than a long title needs.
TEST(StackSpace, ChipsThatFitTheirRowGetTheirIdealWidths)
{
    struct Case {
        const char* name;
        double rowWidth;
        std::vector<std::string> titles;
    };
    // The last case puts one long title before two short ones, so the room the short chips leave
    // unused has to reach the long one.
    const std::vector<Case> cases = {
        {"five chips in 520 points", 520, {"Icon", "Passing", "Build running", "Deployed", "Review"}},
        {"two chips in 600 points", 600, {"Icon", "Passing checks on main"}},
        {"long and short chips", 400, {"A much longer chip title here", "Ok", "Icon"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<View> chips;
        for (const auto& title : c.titles)
            chips.push_back(chip(title));
        // The host is 40 points wider than the row, so the row's own frame sets the limit.
        TestHost host(HStack(chips).frame({.width = c.rowWidth}), {c.rowWidth + 40, 100});
        for (const auto& title : c.titles)
            EXPECT_NEAR(host.find(id("title:" + title)).frame().width, idealWidth(Text(title)), 0.01) << title;
    }
}

TEST(StackSpace, SpacersGiveWayToTheOtherChildren)
{
    // The height of one line, used below to count lines. The host is a temporary, but the height
    // is copied out before it is destroyed.
    const double line = TestHost(Text("x").id("x"), {100, 100}).find(id("x")).frame().height;
    const std::string paragraph = "A paragraph of text that wraps across three lines when it is offered a narrow width";
    {
        SCOPED_TRACE("title beside a spacer runs to the spacer's minimum length");
        TestHost host(HStack({Text(longTitle).lineLimit(1).id("title"), Spacer()}).frame({.width = 300}), {300, 100});
        // The spacer keeps 8 points, so the title gets its ideal width or 300 - 8 = 292, whichever
        // is less.
        EXPECT_NEAR(host.find(id("title")).frame().width, std::min(idealWidth(Text(longTitle)), 300.0 - 8), 0.01);
    }
    {
        SCOPED_TRACE("texts that fit keep their widths and the spacers share the rest");
        TestHost host(HStack({.spacing = 0}, {Text("Title").id("a"), Spacer(), Text("Trailing").id("b"), Spacer()})
                          .frame({.width = 300}),
                      {300, 100});
        const Rect a = host.find(id("a")).frame(), b = host.find(id("b")).frame();
        EXPECT_NEAR(a.width, idealWidth(Text("Title")), 0.01);
        EXPECT_NEAR(b.width, idealWidth(Text("Trailing")), 0.01);
        // The gap between the two texts is the first spacer and the gap after the second text is
        // the other, so equal gaps mean the remaining length was split evenly.
        EXPECT_NEAR(b.x - a.maxX(), 300 - b.maxX(), 0.01);
    }
    {
        // Modifiers that leave layout alone keep a spacer a spacer.
        const auto titleWidthBeside = [](View spacer) {
            // The fixed box takes 40 of the 300 points, leaving 260 for the title and the spacer.
            View box = Rectangle().fill(Color::gray).frame({.width = 40, .height = 40});
            TestHost host(HStack({Text(longTitle).lineLimit(1).id("title"), spacer, box}).frame({.width = 300}),
                          {300, 100});
            return host.find(id("title")).frame().width;
        };
        const double plain = titleWidthBeside(Spacer());
        // Splitting the 260 points evenly would leave the title about 130, so a width above 240
        // shows that the spacer yielded. The baseline has to be right before the modified spacers
        // are compared with it.
        EXPECT_GT(plain, 240);
        for (const auto& [name, spacer] :
             std::vector<std::pair<std::string, View>>{{"id", Spacer().id("s")},
                                                       {"tag", Spacer().tag("t")},
                                                       {"accessibility label", Spacer().accessibilityLabel("gap")},
                                                       {"both", Spacer().accessibilityLabel("gap").id("s")}}) {
            SCOPED_TRACE("a spacer with " + name);
            EXPECT_NEAR(titleWidthBeside(spacer), plain, 0.01);
        }
    }
    {
        SCOPED_TRACE("a column gives a three-line text its lines above a spacer");
        // The spacer's minimum is 0 and the column is three lines high plus one point, so all
        // three lines fit only if the spacer takes next to nothing. An even split would leave the
        // text about a line and a half.
        TestHost host(VStack({.spacing = 0}, {Text(paragraph).id("p"), Spacer(0.0)})
                          .frame({.width = 180, .height = 3 * line + 1}),
                      {200, 200});
        // Two lines would measure 2 line heights, so 2.5 separates a cut text from a whole one
        // without relying on exact line spacing.
        EXPECT_GT(host.find(id("p")).frame().height, 2.5 * line);
    }
}

TEST(StackSpace, RowsThatFitWholeAreNotCutWhenPlacedInTheirOwnLength)
{
    // A label beside an option row of a dot and a word, as a radio group draws it.
    View option = VStack(
        {}, {HStack({.spacing = 6}, {Circle().frame({.width = 14, .height = 14}), Text("Auto").id("option")})});
    for (double offered : {320.0, 150.0, 97.0}) {
        SCOPED_TRACE("offered " + std::to_string(offered));
        TestHost host(HStack({.alignment = VerticalAlignment::top}, {Text("Mode").id("label"), option}),
                      {offered, 100});
        // The comparison is exact because a row placed in a length even slightly short of what its
        // children measured would cut a word.
        EXPECT_DOUBLE_EQ(host.find(id("option")).frame().width, idealWidth(Text("Auto")));
        EXPECT_DOUBLE_EQ(host.find(id("label")).frame().width, idealWidth(Text("Mode")));
    }
}

namespace {

// A text in one of two colours that lay out alike: the layout cache keeps them apart, so the same
// text is measured afresh in each colour.
struct TextCase {
    const char* name;
    // Builds the text in the given colour; tests add their own id or host around it.
    std::function<View(Color)> make;
};

// The list is made on the first call and shared by reference afterwards.
const std::vector<TextCase>& textCases()
{
    static const std::vector<TextCase> cases = {
        {"one line, truncated at its end",
         [](Color colour) { return Text(longTitle).foregroundColor(colour).lineLimit(1); }},
        {"one line, truncated in its middle",
         [](Color colour) {
             return Text(longTitle).foregroundColor(colour).lineLimit(1).truncationMode(TruncationMode::middle);
         }},
        {"two lines of their own",
         [](Color colour) { return Text("First line\nand the second").foregroundColor(colour); }},
        {"wrapping words", [](Color colour) { return Text(longTitle).foregroundColor(colour); }},
        {"no text", [](Color colour) { return Text("").foregroundColor(colour); }},
    };
    return cases;
}

// The two colours differ by one step of blue: unequal as cache keys, yet practically the same when
// drawn.
const Color firstColour = Color::hex(0x202020);
const Color secondColour = Color::hex(0x202021);

} // namespace

// One copy of the text is measured through the proposals from first to last and the other from
// last to first. A cached answer reused for a proposal it doesn't suit would make the two
// disagree.
TEST(StackSpace, TextSizesDoNotDependOnWhichProposalCameFirst)
{
    // The mix covers no width, unlimited width and widths between, each with and without a height,
    // since those are the cases a cache might wrongly treat as alike.
    const std::vector<ProposedSize> proposals = {
        {0.0, std::nullopt},   {infinity, std::nullopt}, {std::nullopt, std::nullopt},
        {120.0, std::nullopt}, {std::nullopt, 10.0},     {120.0, 10.0},
        {1000.0, 10.0},        {1000.0, std::nullopt},   {0.0, 10.0},
        {std::nullopt, 24.0}};
    for (const auto& textCase : textCases()) {
        SCOPED_TRACE(textCase.name);
        TestHost forwardHost(textCase.make(firstColour).id("t"), {400, 400});
        TestHost backwardHost(textCase.make(secondColour).id("t"), {400, 400});
        tarvik::views::detail::Node* forward = forwardHost.find(id("t")).node();
        tarvik::views::detail::Node* backward = backwardHost.find(id("t")).node();
        std::vector<Size> forwardSizes;
        for (const ProposedSize& proposal : proposals)
            forwardSizes.push_back(forward->sizeThatFits(proposal));
        // The index is unsigned, so it is tested before it is decremented: with ten proposals the
        // body sees 9 down to 0 and never wraps.
        for (std::size_t i = proposals.size(); i-- > 0;) {
            SCOPED_TRACE("proposal " + std::to_string(i));
            const Size size = backward->sizeThatFits(proposals[i]);
            EXPECT_DOUBLE_EQ(size.width, forwardSizes[i].width);
            EXPECT_DOUBLE_EQ(size.height, forwardSizes[i].height);
        }
    }
}

// A title that has given up all its width must still hold its line's height, or the row around it
// would change height as it is squeezed.
TEST(StackSpace, OneLineTextSqueezedToNothingKeepsOneLineOfHeight)
{
    TestHost host(Text(longTitle).lineLimit(1).id("t"), {400, 400});
    tarvik::views::detail::Node* node = host.find(id("t")).node();
    const Size ideal = node->sizeThatFits({std::nullopt, std::nullopt});
    const Size squeezed = node->sizeThatFits({0.0, std::nullopt});
    EXPECT_DOUBLE_EQ(squeezed.width, 0);
    EXPECT_DOUBLE_EQ(squeezed.height, ideal.height);
}

// Text offered no width is measured without the layout it would be drawn from; the two agree.
TEST(StackSpace, SqueezedTextMeasuresAsItsDrawnLayout)
{
    struct Case {
        const char* name;
        std::string text;
        // Applies the case's modifiers to the text, so that one loop can treat every case alike.
        std::function<View(View)> limits;
    };
    const std::vector<Case> cases = {
        {"one line", longTitle, [](View text) { return text.lineLimit(1); }},
        {"two lines, centred", longTitle,
         [](View text) { return text.lineLimit(2).multilineTextAlignment(TextAlignment::center); }},
        {"wrapping with spacing", "First line\nand the second", [](View text) { return text.lineSpacing(3); }},
        {"no text", "", [](View text) { return text; }},
    };
    for (const auto& squeezedCase : cases) {
        SCOPED_TRACE(squeezedCase.name);
        TestHost host(squeezedCase.limits(Text(squeezedCase.text)).id("t"), {400, 400});
        tarvik::views::detail::Node* node = host.find(id("t")).node();
        // The id and the modifiers may wrap the text in outer nodes. Following first children down
        // reaches the text's own node, whose environment is the one the drawn layout below has to
        // be given; every wrapper on the way must have a child.
        while (std::string(node->desc->kind()) != "Text")
            node = node->children.front().get();
        // The heights are none, 10, 40 and unlimited, so height limits are tried along with the
        // zero width; the trace prints -1 for none.
        for (std::optional<double> height : {std::optional<double>(), std::optional<double>(10.0),
                                             std::optional<double>(40.0), std::optional<double>(infinity)}) {
            SCOPED_TRACE("height " + std::to_string(height.value_or(-1)));
            const Size measured = node->sizeThatFits({0.0, height});
            const Size drawn =
                tarvik::views::detail::layoutText({TextRun{squeezedCase.text}}, node->env, 0.0, height)->size;
            EXPECT_DOUBLE_EQ(measured.width, drawn.width);
            EXPECT_DOUBLE_EQ(measured.height, drawn.height);
        }
    }
}

// The same row is drawn twice, once with nothing measured beforehand and once after its title was
// measured alone in the same colour. Leftover measurements from the second route must not move or
// recut the text.
TEST(StackSpace, TruncatedTitleBesideASpacerDrawsTheSameWhateverWasMeasuredFirst)
{
    auto row = [](Color colour) {
        return HStack({Text(longTitle).foregroundColor(colour).lineLimit(1).id("title"), Spacer(),
                       Text("#42").foregroundColor(colour)})
            .padding(6)
            .background(Color::white);
    };
    // The row measures its title at no width, at unlimited width and at the width it offers; the
    // other title is measured first alone, at unlimited width and at heights, as another stack might.
    ImageHost measuredInTheRow(row(firstColour), {200, 40}, 2);
    const QImage expected = measuredInTheRow.render();
    {
        // This host is destroyed before the second row is built, so only measurements kept outside
        // a host can influence that row.
        TestHost alone(Text(longTitle).foregroundColor(secondColour).lineLimit(1).id("t"), {400, 400});
        tarvik::views::detail::Node* node = alone.find(id("t")).node();
        for (const ProposedSize& proposal : {ProposedSize{std::nullopt, std::nullopt}, ProposedSize{std::nullopt, 28.0},
                                             ProposedSize{0.0, 28.0}, ProposedSize{150.0, std::nullopt}})
            node->sizeThatFits(proposal);
    }
    // It uses the colour measured alone above; the first colour would find the first row's
    // measurements instead.
    ImageHost measuredAloneFirst(row(secondColour), {200, 40}, 2);
    const QImage image = measuredAloneFirst.render();
    // The loops below read both images at the same coordinates, so a size mismatch has to stop the
    // test here.
    ASSERT_EQ(image.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor first = expected.pixelColor(x, y);
            const QColor second = image.pixelColor(x, y);
            // A difference of 1 per channel is allowed because the text colours themselves differ
            // by one step of blue, 0x20 against 0x21.
            if (std::abs(first.red() - second.red()) > 1 || std::abs(first.green() - second.green()) > 1 ||
                std::abs(first.blue() - second.blue()) > 1)
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}
