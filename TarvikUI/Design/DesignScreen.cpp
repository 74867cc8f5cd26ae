/*
 * Lays out a page with a close bar above one vertically scrolling column: a headline, a sideways
 * rail of tool cards and a list of chats. The body puts the sections together, and each is built
 * afresh from the current data, with nothing stored in the view context. The rail takes its cards
 * from the shared tool list, the chat section its rows from toolChats. Presses leave through the
 * callbacks onBack, onPick and onOpenChat.
 */
#include "TarvikUI/Design/DesignScreen.hpp"

#include "TarvikUI/Design/ToolPlate.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/DesignSystem/Row.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// Each section applies this margin itself instead of the column around them, so the rail can
// scroll right up to the page's edges.
constexpr double designMargin = 20;
// Width and height are those of the plate alone, in a 3:4 shape; the tool's name adds its own
// height below.
constexpr double designCardWidth = 138;
constexpr double designCardHeight = 184;

} // namespace

View TarvikDesignScreen::body(ViewContext& context) const
{
    const Color canvas = themed(context, Colors::canvas());
    return VStack({.spacing = 0},
                  {TarvikTopBar{.pill = TarvikBarPill::none(),
                                .rightGlyph = std::nullopt,
                                .overContent = false,
                                .leadingGlyph = TarvikIconGlyph::system("xmark"),
                                .onMenu = onBack},
                   ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                              VStack({.alignment = HorizontalAlignment::leading, .spacing = 24},
                                     {headline(context), toolRail(context), chatsSection(context)})
                                  .padding(EdgeInsets{.top = 8, .bottom = 48}))})
        .background(canvas);
}

View TarvikDesignScreen::headline(ViewContext& context) const
{
    // The subtitle may give way in width but not in height, so a long translation wraps onto more
    // lines instead of being cut.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                  {Text(TarvikL10n::s("design.title"))
                       .font(Typography::title())
                       .tracking(-0.4)
                       .foregroundColor(themed(context, Colors::textPrimary())),
                   Text(TarvikL10n::s("design.subtitle"))
                       .font(Typography::sectionLabel())
                       .foregroundColor(themed(context, Colors::textSecondary()))
                       .fixedSize(false, true)})
        .padding(Edge::horizontal, designMargin);
}

View TarvikDesignScreen::toolRail(ViewContext& context) const
{
    // Cards follow the order of allTools, and each takes its identity from its tool, not from its
    // position in the rail.
    std::vector<View> cards;
    for (const TarvikTool tool : tarvik::allTools)
        cards.push_back(card(context, tool).id(tarvik::toolId(tool)));
    // The margin sits inside the horizontal scroll view, on the row of cards. At rest the first
    // card lines up with the label above it, and once scrolled the cards pass through the margin
    // to the edge; padding around the scroll view would cut them off 20 points short.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {sectionLabel(context, "design.section.make"),
                   ScrollView({.axis = Axis::horizontal, .showsIndicators = false},
                              HStack({.alignment = VerticalAlignment::center, .spacing = 12}, std::move(cards))
                                  .padding(Edge::horizontal, designMargin))});
}

View TarvikDesignScreen::card(ViewContext& context, TarvikTool tool) const
{
    // The same text is drawn under the plate and read out as the button's label, so the two cannot
    // drift apart.
    const std::string name = tarvik::localizedName(tool);
    // A copy of the callback goes into the button's closure, which therefore does not depend on
    // this screen value still existing when the press comes.
    const auto pick = onPick;
    // The plate is sized before it is clipped, so the rounded corners belong to the full 138 by
    // 184 area. The outer frame fixes just the width, which holds a long name to one line within
    // the card.
    return Button([pick, tool] { pick(tool); },
                  VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                         {View(TarvikToolPlate(tool))
                              .frame({.width = designCardWidth, .height = designCardHeight})
                              .clipShape(RoundedRectangle(20, true)),
                          Text(name)
                              .font(Typography::rowTitle())
                              .foregroundColor(themed(context, Colors::textPrimary()))
                              .lineLimit(1)})
                      .frame({.width = designCardWidth}))
        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::selection})
        .accessibilityLabel(name)
        .accessibilityHint(TarvikL10n::s("design.card.hint"));
}

View TarvikDesignScreen::chatsSection(ViewContext& context) const
{
    // With no chats the section keeps its label and shows a sentence in place of the rows. Its
    // frame takes the full width so that the text stays at the leading side.
    if (toolChats.empty())
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                      {sectionLabel(context, "design.section.chats"),
                       Text(TarvikL10n::s("design.chats.empty"))
                           .font(Typography::body())
                           .foregroundColor(themed(context, Colors::textSecondary()))
                           .fixedSize(false, true)
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                           .padding(Edge::horizontal, designMargin)});
    std::vector<View> rows;
    const auto open = onOpenChat;
    for (std::size_t index = 0; index < toolChats.size(); ++index) {
        // This reference serves the current pass; the row's action captures its own copy of the
        // entry, because it runs long after the loop.
        const TarvikHistoryEntry& entry = toolChats[index];
        // An entry without a tool gets the plain bubble here and its time as subtitle below, while
        // one with a tool shows that tool's symbol and name. The optional is tested before each
        // read.
        const std::string symbol = entry.tool ? std::string(tarvik::symbol(*entry.tool)) : std::string("bubble.left");
        rows.push_back(View(TarvikRow{.icon = SystemImage(symbol),
                                      .title = entry.title,
                                      .qualifier = std::nullopt,
                                      .subtitle = entry.tool ? tarvik::localizedName(*entry.tool) : entry.time,
                                      .trailing = TarvikRowTrailing::chevron(),
                                      .showsHairline = index + 1 < toolChats.size(),
                                      .isDisabled = false,
                                      .edgePadding = designMargin,
                                      .showsPressedBackground = false,
                                      .onEllipsisTap = nullptr,
                                      .action = [open, entry] { open(entry); }})
                           .id(entry.id.string()));
    }
    // Rows touch each other, since hairlines divide them: of three chats the first two draw one
    // and the last does not. They get the page margin through edgePadding, not from padding around
    // the stack.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {sectionLabel(context, "design.section.chats"), VStack({.spacing = 0}, std::move(rows))});
}

// Takes a localization key, not ready text, and adds the page margin itself, so callers must not
// pad the label again.
View TarvikDesignScreen::sectionLabel(ViewContext& context, const std::string& key) const
{
    return Text(TarvikL10n::s(key))
        .font(Typography::sectionLabel())
        .foregroundColor(themed(context, Colors::textSecondary()))
        .padding(Edge::horizontal, designMargin);
}
