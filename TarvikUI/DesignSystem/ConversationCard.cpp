/*
 * Pads the content before overlaying the outline, so the stroke runs round the padded bounds, and
 * keeps the outline out of hit testing so that touches still reach the content.
 */
#include "TarvikUI/DesignSystem/ConversationCard.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Shape.hpp"

using namespace tarvik::views;

View tarvikConversationCard(const ViewContext& context, View content)
{
    return content.padding(12).overlay(RoundedRectangle(14)
                                           .stroke(tarvik::themed(context, TarvikTokens::Colors::border()), 1)
                                           .allowsHitTesting(false));
}
