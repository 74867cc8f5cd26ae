/*
 * Turns the blocks of a reply into views. The body takes its blocks from the reader when there is
 * one and otherwise reads the text, then hands a lazy stack a closure that builds the block at an
 * index; view picks the drawing by the block's kind. That closure can run after the body has
 * returned, so it owns what it needs through shared pointers: the blocks, and a style object that
 * carries the tint but no text. Copy and save actions likewise capture their strings by value.
 */
#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"

#include "TarvikMacApp/OrbChart/OrbChartView.hpp"
#include "TarvikMacApp/OrbMarkdown/OrbBlockTools.hpp"
#include "TarvikMacApp/OrbMarkdown/OrbFormulaView.hpp"
#include "TarvikMacApp/OrbMarkdown/OrbTableLayout.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Pasteboard.hpp"
#include "TarvikViews/Views.hpp"

#include <algorithm>

using namespace tarvik::views;
using Block = TarvikOrbMarkdown::Block;

namespace {

// Takes the width on offer and keeps the content at the leading edge, so short and long blocks
// start at the same place.
constexpr FrameOptions replyFullWidth{.maxWidth = infinity, .alignment = Alignment::leading};

// Code is drawn with line feeds whatever line ends it was written with; copies keep its own.
std::string codeAsDrawn(const std::string& body)
{
    // A carriage return before a line feed is dropped and a lone one becomes a line feed, so
    // "a\r\nb\rc" is drawn as "a\nb\nc". The result is never longer than the body, which makes the
    // reserved size enough.
    std::string drawn;
    drawn.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\r')
            drawn += body[i];
        else if (i + 1 >= body.size() || body[i + 1] != '\n')
            drawn += '\n';
    }
    return drawn;
}

// Two forms of the code are in play: the body as written goes to Copy and the saved file, while
// the normalised one is what the block and the large sheet show. Mixing them up would change the
// line ends of what a person pastes or saves.
View codeBlockView(const std::optional<std::string>& language, const std::string& body, Color tint)
{
    std::vector<View> header;
    if (language)
        header.push_back(Text(*language).font(Font::system(10)).foregroundColor(Dad::inkTertiary));
    header.push_back(Spacer(8));
    const std::string drawn = codeAsDrawn(body);
    header.push_back(View(OrbBlockTools{
        .copy = body,
        .files = {{"snippet." + TarvikOrbMarkdown::fileExtension(language), body}},
        .expanded =
            [drawn] {
                return Text(drawn)
                    .font(Dad::Font::mono)
                    .foregroundColor(Dad::ink)
                    .textSelection(TextSelectability::enabled)
                    .fixedSize();
            },
        .title = language ? "Code · " + *language : "Code",
    }));
    // One shape serves twice, filled behind the block and stroked over it. The stroke lies above
    // the text and the buttons, so it must not take part in hit testing, or it could catch clicks
    // meant for them.
    const Shape outline = RoundedRectangle(10);
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                  {
                      HStack({.alignment = VerticalAlignment::center, .spacing = 0}, std::move(header))
                          .padding(EdgeInsets{8, 12, 0, 12}),
                      View(OrbSideScroll{Text(drawn)
                                             .font(Dad::Font::mono)
                                             .foregroundColor(tint)
                                             .textSelection(TextSelectability::enabled)
                                             .padding(EdgeInsets{10, 12, 10, 12})}),
                  })
        .frame(replyFullWidth)
        .background(outline.fill(Dad::panelWarm))
        .overlay(outline.stroke(Dad::hairline, 1).allowsHitTesting(false));
}

View mathBlockView(const std::string& source)
{
    // The source is parsed once, and both the drawing and the one-line text come from that tree.
    // The menu offers the source as written and that text as separate copies.
    const TarvikOrbFormula::Node formula = TarvikOrbFormula::parse(source);
    const std::string plain = TarvikOrbFormula::plain(formula);
    const View drawn = View(TarvikOrbFormulaView{formula, 17}).padding(EdgeInsets{2, 0, 2, 0});
    // Centred while it fits the reply's width; wider formulas scroll sideways from their start.
    return ViewThatFits(
               {
                   HStack({.alignment = VerticalAlignment::center, .spacing = 0}, {Spacer(0), drawn, Spacer(0)}),
                   ScrollView({.axis = Axis::horizontal, .showsIndicators = false}, drawn).fixedSize(false, true),
               },
               true, false)
        .padding(EdgeInsets{6, 0, 6, 0})
        .contextMenu({
            Button("Copy formula", [source] { Pasteboard::setString(source); }),
            Button("Copy as text", [plain] { Pasteboard::setString(plain); }),
        });
}

View tableCellView(const std::string& cell, bool isHeader, bool leadingLine, Color tint)
{
    // The frame grows to the whole cell before the backgrounds are added, so the header's fill and
    // the column line reach the full height even when a neighbour in the row has more lines. The
    // text itself stays at the top left, cut after four lines.
    View text = TarvikOrbMarkdown::inlineText(cell)
                    .font(Dad::Font::rowSub)
                    .fontWeight(isHeader ? Font::Weight::semibold : Font::Weight::regular)
                    .foregroundColor(isHeader ? tint : Dad::inkSecondary)
                    .textSelection(TextSelectability::enabled)
                    .lineLimit(4)
                    .padding(EdgeInsets{7, 10, 7, 10})
                    .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading});
    if (isHeader)
        text = text.background(View(Dad::panelWarm));
    // Drawn at the leading edge of columns after the first; the table's outline already closes the
    // left side of the first.
    if (leadingLine)
        text = text.background(Rectangle().fill(Dad::hairline).frame({.width = 1}), Alignment::leading);
    return text;
}

// The view of a chart block's JSON text.
View chartBlockView(const std::string& json)
{
    std::string failure;
    // A chart that can't be read must not stop the body from being built, so the failure becomes
    // text. Handlers are tried in order, which is why the one with its own message stands before
    // the general one. The fallback below shows the reason and up to six lines of the JSON.
    try {
        return View(TarvikOrbChartView{TarvikOrbChart::spec(json), 220, {}, {}}).padding(EdgeInsets{4, 0, 4, 0});
    } catch (const TarvikOrbChart::Problem& problem) {
        failure = problem.message;
    } catch (const std::exception&) {
        failure = "That chart could not be drawn.";
    }
    // The rest of the reply is drawn as usual; only this block says what went wrong.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                  {Text(failure).font(Dad::Font::caption).foregroundColor(Dad::inkSecondary),
                   Text(json).font(Dad::Font::mono).foregroundColor(Dad::inkTertiary).lineLimit(6)})
        .padding(10)
        .background(RoundedRectangle(8).fill(Dad::fill));
}

} // namespace

View TarvikOrbMarkdown::marker(const std::string& mark, Text text) const
{
    // Aligning on the first baseline keeps the mark beside the first line of an item that wraps.
    // Marks end at the right edge of a column at least 14 wide, so "1." and "9." line up, while a
    // wider mark such as "1000." may push its own text further in. The text wraps in width but
    // keeps its full height.
    return HStack({.alignment = VerticalAlignment::firstTextBaseline, .spacing = 8},
                  {
                      Text(mark)
                          .font(Dad::Font::body)
                          .foregroundColor(Dad::inkTertiary)
                          .frame({.minWidth = 14, .alignment = Alignment::trailing}),
                      text.font(Dad::Font::body)
                          .foregroundColor(tint)
                          .lineSpacing(3)
                          .textSelection(TextSelectability::enabled)
                          .fixedSize(false, true)
                          .frame(replyFullWidth),
                  });
}

// Gives back exactly as many views as there are columns, whatever the row holds, so that the views
// of the flat grid keep their places. With three columns, a row of two cells yields two cells and
// one clear view of no size.
std::vector<View> TarvikOrbMarkdown::tableRow(const Cells& cells, bool isHeader, std::size_t columns) const
{
    // A row shorter than the table leaves its last columns empty: nothing is drawn there.
    std::vector<View> views;
    for (std::size_t column = 0; column < columns; ++column) {
        views.push_back(column < cells.size() ? tableCellView(cells[column], isHeader, column > 0, tint)
                                              : View(Color::clear).frame({.width = 0, .height = 0}));
    }
    return views;
}

View TarvikOrbMarkdown::view(const Block& block) const
{
    switch (block.kind()) {
    case Block::Kind::paragraph:
        return inlineText(block.text())
            .font(Dad::Font::body)
            .foregroundColor(tint)
            .lineSpacing(3)
            .textSelection(TextSelectability::enabled)
            .frame(replyFullWidth);
    case Block::Kind::heading: {
        // Levels three to six share the smallest size, 14.5.
        const double size = block.level() == 1 ? 19 : block.level() == 2 ? 16.5 : 14.5;
        return inlineText(block.text())
            .font(Font::system(size, Font::Weight::semibold))
            .foregroundColor(tint)
            .textSelection(TextSelectability::enabled)
            .frame(replyFullWidth)
            .padding(EdgeInsets{2, 0, 0, 0});
    }
    case Block::Kind::bullet: {
        std::vector<View> items;
        for (const std::string& item : block.items())
            items.push_back(marker("•", inlineText(item)));
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 5}, std::move(items));
    }
    case Block::Kind::numbered: {
        std::vector<View> items;
        // The numbers are those written in the reply and are not counted anew: items written 3 and
        // 7 are shown as "3." and "7.".
        for (const Block::Item& item : block.numberedItems())
            items.push_back(marker(std::to_string(item.number) + ".", inlineText(item.text)));
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 5}, std::move(items));
    }
    case Block::Kind::code: return codeBlockView(block.language(), block.text(), tint);
    case Block::Kind::math: return mathBlockView(block.text());
    case Block::Kind::chart: return chartBlockView(block.text());
    case Block::Kind::quote:
        return inlineText(block.text())
            .font(Dad::Font::body)
            .foregroundColor(Dad::inkSecondary)
            .textSelection(TextSelectability::enabled)
            .fixedSize(false, true)
            .padding(EdgeInsets{0, 12, 0, 0})
            .overlay(Rectangle().fill(Dad::hairline).frame({.width = 2}), Alignment::leading)
            .frame(replyFullWidth);
    case Block::Kind::table: {
        const Cells& header = block.header();
        const auto& rows = block.rows();
        // Holds the cell count of each row, header first. The braces make a list of one element;
        // parentheses would make a list of that many zeros. A header of 2 cells with rows of 3 and
        // 1 gives {2, 3, 1} and so 3 columns. The header's entry means the list is never empty,
        // which max_element needs here because its result is dereferenced.
        std::vector<std::size_t> widths{header.size()};
        for (const Cells& row : rows)
            widths.push_back(row.size());
        const std::size_t columns = std::max<std::size_t>(1, *std::max_element(widths.begin(), widths.end()));
        // The grid is one flat list: the header's cells, then for each row a dividing line
        // followed by its cells. Three columns and two rows make 3 + 2 × (1 + 3) = 11 views. The
        // layout gets nothing else to tell them apart, so a change to this order has to be made
        // there too.
        std::vector<View> grid = tableRow(header, true, columns);
        for (const Cells& row : rows) {
            grid.push_back(Rectangle().fill(Dad::hairline));
            for (View& cell : tableRow(row, false, columns))
                grid.push_back(std::move(cell));
        }
        // Written from the cells, not taken from the reply's source. It is both the content of
        // table.md and what the large sheet reads back as a reply of its own, so what
        // markdownTable writes decides what the sheet shows.
        const std::string markdown = markdownTable(header, rows);
        return VStack(
                   {.alignment = HorizontalAlignment::trailing, .spacing = 4},
                   {
                       View(OrbBlockTools{
                                .copy = tabular(header, rows, "\t"),
                                .files = {{"table.csv", csv(header, rows)}, {"table.md", markdown}},
                                .expanded =
                                    [markdown] {
                                        return View(TarvikOrbMarkdown{markdown, Dad::ink});
                                    },
                                .title = "Table",
                            })
                           .frame({.maxWidth = infinity, .alignment = Alignment::trailing}),
                       View(OrbSideScroll{
                           CustomLayout(std::make_shared<OrbTableLayout>(std::move(widths), columns), std::move(grid))
                               .overlay(RoundedRectangle(8).stroke(Dad::hairline, 1).allowsHitTesting(false))}),
                   })
            .frame(replyFullWidth);
    }
    case Block::Kind::rule: return Rectangle().fill(Dad::hairline).frame({.height = 1}).padding(EdgeInsets{2, 0, 2, 0});
    }
    return EmptyView();
}

View TarvikOrbMarkdown::body() const
{
    // The block views need only the tint; the reply's text is not copied into every one of them.
    const auto blockStyle = std::make_shared<const TarvikOrbMarkdown>(TarvikOrbMarkdown{{}, tint});
    if (reader) {
        // A streaming reply: the final blocks are shared, not read or copied again at each piece.
        const auto settled = std::shared_ptr<const std::vector<Block>>(reader->settled());
        // The open blocks are copied because the reader replaces them at the next piece, while
        // lazily built views may still ask for these.
        const auto open = std::make_shared<const std::vector<Block>>(reader->open());
        // Taken once, because the shared list can grow after this body is built. With 5 settled
        // and 2 open blocks, index 5 is the first open one; were the size read later, a block
        // settled since then would shift the open indexes by one. A block keeps its position when
        // it settles, so the index also serves as its identity from piece to piece.
        const std::size_t final = settled->size();
        return LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 10},
                          {ForEachIndexed(
                              final + open->size(), [](std::size_t index) { return std::to_string(index); },
                              [settled, open, final, blockStyle](std::size_t index) {
                                  return blockStyle->view(index < final ? (*settled)[index] : (*open)[index - final]);
                              })});
    }
    // The text is read here once for this body; the closure shares the list, so building another
    // block as the view scrolls does not read the reply again.
    const auto replyBlocks = std::make_shared<const std::vector<Block>>(blocks(text));
    // Lazy, so that in a scroll view only the blocks near the visible part are built and laid out:
    // a long reply costs a frame no more than a short one.
    return LazyVStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 10},
        {ForEachIndexed(
            replyBlocks->size(), [](std::size_t index) { return std::to_string(index); },
            [replyBlocks, blockStyle](std::size_t index) { return blockStyle->view((*replyBlocks)[index]); })});
}
