/*
 * Builds the list of mention candidates as a rounded card: a short notice when there are none,
 * otherwise a scrolling column of buttons in the order given. The one piece of state is the id of
 * the row the pointer last entered; body reads it to place the highlight, and a row's hover
 * handler writes it. Clicking a row hands its item to onSelect, and nothing here filters the
 * candidates or touches the message text.
 */
#include "TarvikUI/Mention/MentionPicker.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/PlatformGlyph.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

View TarvikMentionPicker::body(ViewContext& context) const
{
    using Colors = TarvikTokens::Colors;
    using Typography = TarvikTokens::Typography;
    // Holds an id rather than an index, so the highlight follows its item when the list is
    // narrowed or reordered, as long as the item keeps its id.
    const auto hoveredID = context.state<std::optional<tarvik::Uuid>>("hoveredID", std::nullopt);
    const Color primary = tarvik::themed(context, Colors::textPrimary());
    const Color secondary = tarvik::themed(context, Colors::textSecondary());

    View content = EmptyView();
    if (items.empty()) {
        content = Text(TarvikL10n::s("mention.picker.empty"))
                      .font(Typography::caption())
                      .foregroundColor(secondary)
                      .padding(EdgeInsets{.top = 12, .leading = 12, .bottom = 12, .trailing = 12});
    } else {
        std::vector<View> rows;
        rows.reserve(items.size());
        for (std::size_t index = 0; index < items.size(); ++index) {
            const TarvikMentionItem& item = items[index];
            // The first row stands highlighted until the pointer enters one; the last entered stays.
            const bool highlighted = hoveredID.get() ? *hoveredID.get() == item.id : index == 0;
            // Chosen in the order tool, platform, symbol: an item with both a tool and a platform
            // shows the tool's symbol, and one with neither falls back to its own symbol string.
            View mark =
                item.tool ? SystemImage(std::string(tarvik::symbol(*item.tool)))
                                .font(Font::system(15, Font::Weight::medium))
                                .foregroundColor(primary)
                : item.platform
                    ? View(TarvikPlatformGlyph{*item.platform, primary, 16})
                    : SystemImage(item.symbol).font(Font::system(15, Font::Weight::medium)).foregroundColor(primary);
            std::vector<View> lines{
                Text(item.title).font(Typography::rowTitle()).foregroundColor(primary).lineLimit(1)};
            // Without a subtitle the stack holds the title alone, so the row keeps no blank second
            // line.
            if (!item.subtitle.empty())
                lines.push_back(
                    Text(item.subtitle).font(Typography::caption()).foregroundColor(secondary).lineLimit(1));
            // Marks differ in size (15 for symbols, 16 for the platform glyph), so a fixed 22 by
            // 22 box makes the titles line up: 12 of padding + 22 + 12 of spacing = 46 from the
            // row's edge.
            View label =
                HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                       {mark.frame({.width = 22, .height = 22}),
                        VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(lines)), Spacer(0)})
                    .padding(EdgeInsets{.top = 10, .leading = 12, .bottom = 10, .trailing = 12})
                    .background(highlighted
                                    ? View(RoundedRectangle(14).fill(tarvik::themed(context, Colors::fillOnSheet())))
                                          .padding(EdgeInsets{.leading = 2, .trailing = 2})
                                    : EmptyView())
                    .contentShape(Rectangle());
            // The handlers run after body has returned, so they hold copies of the callback, the
            // item and the id instead of references to the picker.
            const auto select = onSelect;
            const tarvik::Uuid id = item.id;
            rows.push_back(Button([select, item] { select(item); }, label)
                               .buttonStyle(PlainButtonStyle{})
                               .onHover([hoveredID, id](bool inside) {
                                   if (inside)
                                       hoveredID.set(id);
                               })
                               .id(id.string()));
        }
        // The list's height is capped at 280; longer lists scroll inside the card.
        content = ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                             LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows)))
                      .frame({.maxHeight = maxHeight});
    }
    const Shape card = RoundedRectangle(18);
    return content.padding(Edge::vertical, 4)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(
            View(card.fill(tarvik::themed(context, Colors::sheet()))).shadow(Color::black.opacity(0.12), 24, 0, 8))
        .overlay(card.stroke(tarvik::themed(context, Colors::separator()).opacity(0.6), 1))
        .accessibilityLabel(TarvikL10n::s("mention.picker.title"));
}
