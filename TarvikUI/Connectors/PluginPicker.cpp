/*
 * Draws the list of taggable connectors as a card, either a short notice when there are none or a
 * scrolling column of buttons. The rows share one piece of view state, the id of the row the
 * pointer last entered: entering a row writes it, and the next pass through `body` reads it to
 * choose the highlight. A click hands the row's plugin to `onSelect` and changes nothing here.
 */
#include "TarvikUI/Connectors/PluginPicker.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

tarvik::views::View TarvikPluginPicker::body(tarvik::views::ViewContext& context) const
{
    using namespace tarvik::views;
    using Colors = TarvikTokens::Colors;
    using Typography = TarvikTokens::Typography;
    // Kept as an id rather than an index, so the highlight stays with the same connector when
    // filtering moves it to another position.
    const auto hoveredID = context.state<std::optional<std::string>>("hoveredID", std::nullopt);
    // Holds the context by reference, so it may be used while `body` runs but must not be captured
    // by a click or hover handler, which runs later.
    const auto color = [&context](const tarvik::NamedColor& named) { return tarvik::themed(context, named); };

    View content = EmptyView();
    if (plugins.empty()) {
        content = Text(TarvikL10n::s("plugin.hash.empty"))
                      .font(Typography::caption())
                      .foregroundColor(color(Colors::textSecondary()))
                      .padding(12);
    } else {
        std::vector<View> rows;
        for (std::size_t index = 0; index < plugins.size(); ++index) {
            // With three rows and no hover yet, index 0 is highlighted; once the pointer enters
            // the row `stripe`, the comparison by id picks that row instead.
            const TarvikPluginRef& plugin = plugins[index];
            // The first row stands highlighted until the pointer enters one; the last entered stays.
            const bool highlighted = hoveredID.get() ? *hoveredID.get() == plugin.id() : index == 0;
            View label = HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                                {SystemImage(plugin.symbol())
                                     .font(Font::system(14, Font::Weight::semibold))
                                     .foregroundColor(color(Colors::textPrimary()))
                                     .frame({.width = 22, .height = 22}),
                                 VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                                        {Text(plugin.title())
                                             .font(Typography::rowTitle())
                                             .foregroundColor(color(Colors::textPrimary()))
                                             .lineLimit(1),
                                         Text(plugin.subtitle())
                                             .font(Typography::caption())
                                             .foregroundColor(color(Colors::textSecondary()))
                                             .lineLimit(1)}),
                                 Spacer(0),
                                 Text(plugin.insertToken())
                                     .font(Typography::code())
                                     .foregroundColor(color(Colors::textTertiary()))})
                             .padding(EdgeInsets{.top = 10, .leading = 12, .bottom = 10, .trailing = 12})
                             .background(highlighted ? View(RoundedRectangle(14).fill(color(Colors::fillOnSheet())))
                                                     : EmptyView());
            // The handlers run after `body` has returned, so they take copies of the callback, the
            // plugin and the id; references into `plugins` could be dangling by then. `onSelect`
            // must hold a callable, since calling an empty `std::function` throws.
            const auto select = onSelect;
            const std::string id = plugin.id();
            // The faint opacity is a hint and does not disable the button: a connector without a
            // key can still be tagged, and `TarvikPluginHandoff::resolve` then writes that it is
            // not connected.
            rows.push_back(Button([select, plugin] { select(plugin); }, label)
                               .buttonStyle(PlainButtonStyle{})
                               .opacity(plugin.isConnected ? 1 : 0.55)
                               .onHover([hoveredID, id](bool inside) {
                                   if (inside)
                                       hoveredID.set(id);
                               })
                               .id(id));
        }
        // The height is a maximum, so a long list scrolls inside 280.
        content = ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                             LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows)))
                      .frame({.maxHeight = maxHeight});
    }
    // One shape serves both the fill and the border, so their corners stay in step if the radius
    // changes.
    const Shape card = RoundedRectangle(18);
    return content.padding(Edge::vertical, 4)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(View(card.fill(color(Colors::sheet()))).shadow(Color::black.opacity(0.12), 24, 0, 8))
        .overlay(card.stroke(color(Colors::separator()).opacity(0.6), 1))
        .accessibilityLabel(TarvikL10n::s("plugin.hash.picker.title"));
}
