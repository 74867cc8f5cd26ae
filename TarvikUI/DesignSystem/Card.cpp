#include "TarvikUI/DesignSystem/Card.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

View tarvikCard(const ViewContext& context, std::vector<View> content)
{
    const Shape shape = RoundedRectangle(TarvikTokens::Radii::card);
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(content))
        .padding(12)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(shape.fill(tarvik::themed(context, TarvikTokens::Colors::sheet())))
        .overlay(shape.stroke(tarvik::themed(context, TarvikTokens::Colors::border()), 0.5).allowsHitTesting(false));
}
