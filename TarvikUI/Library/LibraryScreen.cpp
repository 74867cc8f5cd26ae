/*
 * Builds the library screen from the store's items, the chosen filter and the search text. Each
 * build works out the positions of the items to show, then lays out a top bar, a scrolling column
 * and a search bar. Chips and the text field write to the screen's state through bindings, while
 * tiles and the notice act on the store through a copied pointer. Since tiles are made and tapped
 * after the build has returned, the data they need is shared or copied into their closures, and a
 * tap looks its item up again by id.
 */
#include "TarvikUI/Library/LibraryScreen.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignScreen/ToolPlate.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Grids.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

constexpr double libraryMargin = 20;

// Any integer taken from the id serves as a tile's seed; the id's own hash is used.
std::int64_t librarySeed(const tarvik::Uuid& id)
{
    // The unsigned hash may come out negative here; the conversion keeps its bits, so the same id
    // gives the same seed within a run.
    return static_cast<std::int64_t>(std::hash<tarvik::Uuid>{}(id));
}

} // namespace

// Only the store's address is kept; the two callbacks are owned by the screen and copied into the
// views it builds.
TarvikLibraryScreen::TarvikLibraryScreen(TarvikLibraryStore& store, std::function<void()> onMenu,
                                         std::function<void(const TarvikLibraryItem&)> onOpen)
    : m_store(&store), m_onMenu(std::move(onMenu)), m_onOpen(std::move(onOpen))
{}

View TarvikLibraryScreen::body(ViewContext& context) const
{
    // The state is looked up by name, so "filter" and "query" must stay distinct within this
    // screen. The filter starts at all.
    const Binding<TarvikLibraryFilter> filter = context.state<TarvikLibraryFilter>("filter",
                                                                                   TarvikLibraryFilter::all());
    const Binding<std::string> query = context.state<std::string>("query");
    const std::string typed = query.get();
    const TarvikLibraryFilter chosen = filter.get();
    const std::vector<TarvikLibraryItem>& items = m_store->items.get();
    // These positions refer to items as read just above, so both are passed on to the grid
    // together.
    const std::vector<std::size_t> shown = filteredLibraryIndices(items, chosen, typed);

    std::vector<View> chips;
    for (const TarvikLibraryFilter& each : TarvikLibraryFilter::allCases()) {
        // The action runs long after this loop, so it captures the binding and its own filter by
        // value; a reference to the loop variable would dangle.
        View chip = TarvikChip{.title = each.localizedName(),
                               .icon = std::nullopt,
                               .isSelected = each == chosen,
                               .isDisabled = false,
                               .feedback = TarvikFeedback::selection,
                               .action = [filter, each] { filter.set(each); }};
        if (each == chosen)
            chip = chip.accessibilityAddTraits(AccessibilityTrait::isSelected);
        // The filter's id, not its place in the row, identifies the chip.
        chips.push_back(chip.id(each.id()));
    }

    std::vector<View> content{Text(TarvikL10n::s("library.title"))
                                  .font(Typography::title())
                                  .tracking(-0.4)
                                  .foregroundColor(themed(context, Colors::textPrimary()))
                                  .padding(Edge::horizontal, libraryMargin)};
    if (m_store->someUnreadable.get())
        content.push_back(unreadNotice(context));
    // The margin is padding inside the scroll view rather than around it, so the chips start 20 in
    // from the edge yet can scroll across the full width.
    content.push_back(ScrollView({.axis = Axis::horizontal, .showsIndicators = false},
                                 HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(chips))
                                     .padding(EdgeInsets{.leading = libraryMargin, .trailing = libraryMargin})));
    // With nothing to show, the raw search text picks the wording: any typed text gives the search
    // message, an empty field the general one.
    content.push_back(shown.empty() ? emptyState(context, !typed.empty()) : grid(context, items, shown));

    // The search bar is a sibling of the scroll view, not part of its content, so it stays in
    // place while the title, chips and grid scroll.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {TarvikTopBar{.pill = TarvikBarPill::none(),
                                .rightGlyph = std::nullopt,
                                .overContent = false,
                                .leadingGlyph = TarvikIconGlyph::menu(),
                                .onMenu = m_onMenu},
                   ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                              VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(content))
                                  .padding(EdgeInsets{.top = 8, .bottom = 88})
                                  .frame({.maxWidth = infinity, .alignment = Alignment::topLeading})),
                   searchBar(context, query)})
        .background(themed(context, Colors::canvas()));
}

// Takes the full list and the positions to show, so filtering copies no items. Every position in
// shown must be within items; for example, shown {0, 3} makes two tiles, from items[0] and
// items[3].
View TarvikLibraryScreen::grid(ViewContext& context, const std::vector<TarvikLibraryItem>& items,
                               const std::vector<std::size_t>& shown) const
{
    // What a tile shows, taken from the items once per build; tiles themselves are built only as
    // the grid brings them into view, so a keystroke over thousands of items builds a screenful.
    struct Tile {
        tarvik::Uuid id;
        TarvikTool tool;
        std::string title;
    };
    // Shared ownership, because the id and tile closures below both use this vector after the
    // function has returned. It is a snapshot: later changes to the store do not move or free what
    // a tile reads.
    auto tiles = std::make_shared<std::vector<Tile>>();
    tiles->reserve(shown.size());
    for (const std::size_t index : shown)
        tiles->push_back({items[index].id, items[index].tool, items[index].title});
    // Looked up once for the whole grid, not per tile.
    auto toolNames = std::make_shared<std::array<std::string, tarvik::allTools.size()>>();
    // Filled by position in allTools and read below by the tool's enum value, so the two orders
    // must agree.
    for (std::size_t tool = 0; tool < tarvik::allTools.size(); ++tool)
        (*toolNames)[tool] = tarvik::localizedName(tarvik::allTools[tool]);
    const std::string deleteTitle = TarvikL10n::s("library.delete");
    const Color deleteColor = themed(context, Colors::diffRemove());
    // Locals copied from the members, so that the closures capture the pointer and the callback
    // and do not depend on this screen object. The store itself must still outlive the tiles.
    TarvikLibraryStore* store = m_store;
    const auto open = m_onOpen;
    // The position counts tiles, not items in the store: with shown {0, 3}, position 1 is the tile
    // of items[3].
    const auto makeTile = [tiles, toolNames, deleteTitle, deleteColor, store, open](std::size_t position) {
        const Tile& item = (*tiles)[position];
        const tarvik::Uuid id = item.id;
        // The tap hands over the item as the store holds it then, so a tile keeps only its id.
        const auto tapped = [store, open, id] {
            const auto& current = store->items.peek();
            const auto found = std::ranges::find(current, id, &TarvikLibraryItem::id);
            // The item may have been removed since the tile was built; then the tap does nothing.
            if (found != current.end())
                open(*found);
        };
        // The seed comes from the id, so an item keeps the same seed wherever filtering places it.
        // The square ratio is set before the clip, so the rounded corners are cut from the square.
        const View tile = ZStack({View(TarvikToolPlate(item.tool, librarySeed(id)))})
                              .aspectRatio(1, ContentMode::fit)
                              .clipShape(RoundedRectangle(20, true));
        // The plate is given only the tool and the seed, so the title is passed on solely as the
        // accessibility label, with the tool's name as the hint.
        return Button(tapped, tile)
            .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
            .accessibilityLabel(item.title)
            .accessibilityHint((*toolNames)[static_cast<std::size_t>(item.tool)])
            .contextMenu(
                {Button([store, id] { store->remove(id); }, Label(deleteTitle, "trash").foregroundStyle(deleteColor))});
    };
    // The same flexible column is used twice below, which gives two columns of equal rules, 12
    // apart both across and down.
    const GridItem column{.size = GridItem::Size::flexible(10), .spacing = 12};
    // Tiles are identified by item id rather than position. When the first of three items is
    // deleted, the other two move up a place but keep their identities.
    return LazyVGrid(
               {column, column}, {.alignment = HorizontalAlignment::center, .spacing = 12},
               {ForEachIndexed(
                   tiles->size(), [tiles](std::size_t position) { return (*tiles)[position].id.string(); }, makeTile)})
        .padding(Edge::horizontal, libraryMargin);
}

View TarvikLibraryScreen::emptyState(ViewContext& context, bool searching) const
{
    // Both texts switch on the same flag, so the heading and the body stay a matching pair.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {Text(TarvikL10n::s(searching ? "library.search.empty" : "library.empty.title"))
                       .font(Typography::rowTitle())
                       .foregroundColor(themed(context, Colors::textPrimary())),
                   Text(TarvikL10n::s(searching ? "library.search.empty.body" : "library.empty.body"))
                       .font(Typography::body())
                       .foregroundColor(themed(context, Colors::textSecondary()))
                       .fixedSize(false, true)})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(EdgeInsets{.top = 16, .leading = libraryMargin, .trailing = libraryMargin});
}

View TarvikLibraryScreen::unreadNotice(ViewContext& context) const
{
    // The dismiss action runs after this call, so it captures a copy of the store pointer.
    // Dismissing clears only the mark; the unread value the store holds is still put aside at its
    // next write.
    TarvikLibraryStore* store = m_store;
    const Color secondary = themed(context, Colors::textSecondary());
    // The order of the modifiers matters: the first padding lies inside the rounded background,
    // the last one outside it as the screen margin. The trailing inset is smaller than the leading
    // one, and the 28 wide button frame leaves room around its 13 point glyph.
    return HStack(
               {.alignment = VerticalAlignment::top, .spacing = 10},
               {SystemImage("exclamationmark.triangle")
                    .font(Font::system(15, Font::Weight::medium))
                    .foregroundColor(secondary)
                    .accessibilityHidden(),
                Text(TarvikL10n::s("library.unreadable"))
                    .font(Typography::body())
                    .foregroundColor(themed(context, Colors::textPrimary()))
                    .fixedSize(false, true)
                    .frame({.maxWidth = infinity, .alignment = Alignment::leading}),
                // Said once: dismissing it clears the mark until a later read leaves something out again.
                Button([store] { store->someUnreadable = false; }, SystemImage("xmark")
                                                                       .font(Font::system(13, Font::Weight::semibold))
                                                                       .foregroundColor(secondary)
                                                                       .frame({.width = 28, .height = 28}))
                    .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
                    .accessibilityLabel(TarvikL10n::s("library.unreadable.dismiss"))})
        .padding(EdgeInsets{.top = 12, .leading = 14, .bottom = 12, .trailing = 8})
        .background(RoundedRectangle(16, true).fill(themed(context, Colors::fillOnCanvas())))
        .padding(Edge::horizontal, libraryMargin)
        .id("library.unreadable");
}

// The binding is the one body made for "query", so what is typed here is what the next build
// filters by.
View TarvikLibraryScreen::searchBar(ViewContext& context, Binding<std::string> query) const
{
    // Kept in a local because it serves twice, as the field's placeholder and as the bar's
    // accessibility label.
    const std::string placeholder = TarvikL10n::s("library.search.placeholder");
    // The height of 52 is set inside the glass, so it sizes the capsule; the 12 below is added
    // outside it, and the bar takes 64 of the column in all.
    return tarvikGlass(HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                              {SystemImage("magnifyingglass")
                                   .font(Font::system(17, Font::Weight::medium))
                                   .foregroundColor(themed(context, Colors::textSecondary())),
                               TextField(placeholder, std::move(query))
                                   .lineLimit(1)
                                   .font(Typography::body())
                                   .foregroundColor(themed(context, Colors::textPrimary()))})
                           .padding(Edge::horizontal, 16)
                           .frame({.height = 52}),
                       TarvikGlassStyle::regularInteractive, Capsule())
        .accessibilityLabel(placeholder)
        .padding(EdgeInsets{.leading = libraryMargin, .bottom = 12, .trailing = libraryMargin});
}
