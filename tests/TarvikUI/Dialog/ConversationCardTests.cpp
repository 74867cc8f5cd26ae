/*
 * Draws the conversation card over a coloured background and checks both its layout and its
 * pixels, once per colour scheme. The layout check locates the content, from which the card's edge
 * follows; the pixel checks then sample the stroke and the gap inside it. Expected colours are
 * blended with the background first, since a border colour may be partly transparent.
 */
#include "TarvikUI/DesignSystem/ConversationCard.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace tarvik::testing {

namespace {

// The card function needs a view context, so it is called from the body of a view that receives
// one.
struct ConversationCardSquare {
    views::View body(views::ViewContext& context) const
    {
        return tarvikConversationCard(context,
                                      views::View(views::Color::red).frame({.width = 40, .height = 40}).id("content"));
    }
};

// Whether `shown` is `expected` laid over `under`.
bool conversationCardNear(QColor shown, const views::Color& expected, const views::Color& under)
{
    // A channel of 1 at opacity 0.25 over 0.2 gives 0.25 + 0.15 = 0.4.
    auto over = [&](double top, double bottom) { return top * expected.a + bottom * (1 - expected.a); };
    return std::abs(shown.redF() - over(expected.r, under.r)) < 0.05 &&
           std::abs(shown.greenF() - over(expected.g, under.g)) < 0.05 &&
           std::abs(shown.blueF() - over(expected.b, under.b)) < 0.05;
}

} // namespace

TEST(TarvikConversationCard, PadsTwelvePointsAndOutlinesWithoutAFill)
{
    for (auto scheme : {views::ColorScheme::light, views::ColorScheme::dark}) {
        SCOPED_TRACE(scheme == views::ColorScheme::light ? "light" : "dark");
        const views::Color background = views::Color::rgb(0.5, 0.2, 0.9);
        views::TestHost host(views::ZStack({views::View(background), views::View(ConversationCardSquare{})}),
                             {100, 100}, views::EnvironmentValues{}.with<views::ColorSchemeKey>(scheme));
        host.setScale(2);
        const views::Rect content = host.find(views::id("content")).frame();
        EXPECT_EQ(content, (views::Rect{30, 30, 40, 40})) << "the card is 64 points square around it";
        // The image has two pixels per point. Centred content starts at (100 - 40) / 2 = 30
        // points, less 12 of padding puts the edge at 18, and 24 lies halfway between.
        const QImage image = host.render();
        // The stroke runs along the card's edge (18 points from the window's edge), its straight parts
        // in the border colour; between it and the content the background shows through.
        EXPECT_TRUE(conversationCardNear(image.pixelColor(100, 2 * 18), TarvikTokens::Colors::border().resolved(scheme),
                                         background));
        EXPECT_TRUE(conversationCardNear(image.pixelColor(100, 2 * 24), background, background));
        EXPECT_TRUE(conversationCardNear(image.pixelColor(2 * 24, 100), background, background));
    }
}

} // namespace tarvik::testing
