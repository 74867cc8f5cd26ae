/*
 * Builds the card and the page that holds cards, both as plain functions that take the content by
 * value and move it into a stack. Colours are resolved against the given context at the time of
 * the call.
 */
#include "TarvikUI/DesignSystem/Card.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

View tarvikCard(const ViewContext& context, std::vector<View> content)
{
    const Shape shape = RoundedRectangle(TarvikTokens::Radii::card);
    // The order matters: padding and full width come before the background, so the fill and the
    // outline cover the padded, widened area. The outline lies on top and therefore lets touches
    // through to the content.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(content))
        .padding(12)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(shape.fill(tarvik::themed(context, TarvikTokens::Colors::sheet())))
        .overlay(shape.stroke(tarvik::themed(context, TarvikTokens::Colors::border()), 0.5).allowsHitTesting(false));
}

View tarvikCardPage(const ViewContext& context, std::function<void()> onClose, std::vector<View> blocks)
{
    // The bar stands outside the scroll view, so it stays in place while the blocks move. Its menu
    // callback serves as the close action.
    return VStack({.spacing = 0},
                  {View(TarvikTopBar{.pill = TarvikBarPill::none(),
                                     .rightGlyph = std::nullopt,
                                     .overContent = false,
                                     .leadingGlyph = TarvikIconGlyph::system("xmark"),
                                     .onMenu = std::move(onClose)}),
                   ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                              VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(blocks))
                                  .padding(EdgeInsets{.top = 0, .leading = 20, .bottom = 48, .trailing = 20}))})
        .background(View(tarvik::themed(context, TarvikTokens::Colors::canvas())))
        .ignoresSafeArea();
}
