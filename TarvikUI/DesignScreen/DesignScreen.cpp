/*
 * Lays out the page for making things and keeps the tool rail's scroll position in view state. The
 * rail works as a loop: the scroll view reports its geometry, the stored geometry decides which
 * cards lie hidden, and a cue button scrolls to the next of them, which changes the geometry
 * again. That arithmetic relies on the margin, card width and spacing used for the layout. The
 * headline and the chat list keep no state, and presses on the bar, the cards and the rows go out
 * through the owner's callbacks.
 */
#include "TarvikUI/DesignScreen/DesignScreen.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignScreen/ToolPlate.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/IconButton.hpp"
#include "TarvikUI/DesignSystem/Row.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <cmath>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// Besides padding the sections, this is the offset of the first card within the rail's content, so
// the cue arithmetic subtracts it.
constexpr double designMargin = 20;
constexpr double designCardWidth = 138;
constexpr double designCardHeight = 184;
// Shared by the row of cards and the step between cards in the cue arithmetic; a different number
// in either place would make the cues pick wrong cards.
constexpr double designCardSpacing = 12;

} // namespace

View TarvikDesignScreen::body(ViewContext& context) const
{
    // The page's own background, the same colour the rail's cues fade into.
    const Color canvas = themed(context, Colors::canvas());
    return VStack({.spacing = 0}, {TarvikTopBar{.pill = TarvikBarPill::none(),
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
    // The subtitle keeps its full height and gives way in width, so a long text wraps instead of
    // being cut.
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
    // Where the rail is scrolled to, and how much of it shows, so that a cue marks each side with
    // more tools beyond it: on a desktop a mouse wheel scrolls the page, not the rail.
    const auto scrolled = context.state<ScrollGeometry>("rail", ScrollGeometry{});
    // One snapshot serves the whole build, so both cues are worked out from the same offset and
    // width.
    const ScrollGeometry rail = scrolled.get();
    // The id given to each card is the one a cue later passes to scrollTo; the two must come from
    // the same function or the cue would find no card.
    std::vector<View> cards;
    for (const TarvikTool tool : tarvik::allTools)
        cards.push_back(card(context, tool).id(tarvik::toolId(tool)));
    const Color canvas = themed(context, Colors::canvas());
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 8},
        {sectionLabel(context, "design.section.make"), ScrollViewReader([=](ScrollViewProxy proxy) {
             // The cards are copied into the stack, not moved, because the surrounding lambda
             // holds them as a constant capture.
             const View scroller =
                 ScrollView({.axis = Axis::horizontal, .showsIndicators = false},
                            HStack({.alignment = VerticalAlignment::center, .spacing = designCardSpacing}, cards)
                                .padding(Edge::horizontal, designMargin))
                     .onScrollGeometryChange([scrolled](const ScrollGeometry& geometry) {
                         // The state is written only when the offset or one of the sizes differs
                         // from what is stored, so a report that repeats the last geometry causes
                         // no write.
                         const ScrollGeometry seen = scrolled.get();
                         if (seen.contentOffset != geometry.contentOffset || seen.contentSize != geometry.contentSize ||
                             seen.containerSize != geometry.containerSize)
                             scrolled.set(geometry);
                     });
             // A fade over the cut card and a round button that brings the next hidden card in.
             const auto cue = [&](bool leading, int target) {
                 const std::string key = leading ? "design.rail.earlier" : "design.rail.more";
                 // The gradient runs from the rail's inside to its outer edge, from transparent to
                 // solid canvas, so the cut card seems to sink into the page. The leading cue
                 // swaps start and end to mirror it.
                 const View fade(LinearGradient{{{{canvas.opacity(0), 0}, {canvas, 1}}},
                                                leading ? UnitPoint::trailing() : UnitPoint::leading(),
                                                leading ? UnitPoint::leading() : UnitPoint::trailing()});
                 // Hit testing is switched off for the fade before the button is laid over it, so
                 // the button takes presses while the fade lets them through to the card below.
                 // The cue is 64 wide and as high as the plate, leaving the name uncovered.
                 return View(fade)
                     .allowsHitTesting(false)
                     .frame({.width = designMargin + 44, .height = designCardHeight})
                     .overlay(View(TarvikIconButton{
                                       .glyph = TarvikIconGlyph::system(leading ? "chevron.left" : "chevron.right"),
                                       .overContent = true,
                                       .action =
                                           [proxy, target, leading] {
                                               // The card is brought to the side the cue stands on:
                                               // an earlier card to the leading edge, a later one
                                               // to the trailing edge. The action holds copies of
                                               // its values, since it runs after the enclosing
                                               // lambda has returned.
                                               proxy.scrollTo(tarvik::toolId(tarvik::allTools[std::size_t(target)]),
                                                              leading ? UnitPoint::leading() : UnitPoint::trailing());
                                           },
                                       .accessibilityLabel = TarvikL10n::s(key)})
                                  .padding(leading ? Edge::leading : Edge::trailing, 6),
                              leading ? Alignment::leading : Alignment::trailing);
             };
             // The last card wholly shown and the first one, whose neighbours the cues bring in.
             const double step = designCardWidth + designCardSpacing;
             // Card i is wholly shown on the right when 150 * i does not exceed this value. At
             // offset 0 and width 390 it is 232, so card 1, ending at 308, fits and card 2, ending
             // at 458, is cut.
             const double right = rail.contentOffset.x + rail.containerSize.width - designMargin - designCardWidth;
             // Rounding down gives 1 for 232 / 150. The small term matters when a card ends
             // exactly at the edge: at offset 68 the quotient is 2, and a rounding error just
             // below it must not count card 2 as cut.
             const int lastWhole = static_cast<int>(std::floor(right / step + 1e-6));
             // Rounding up finds the first card that starts at or after the offset. Offset 0 gives
             // 0, as does 20, where card 0 touches the edge; offset 100 gives 80 / 150, so card 1
             // is first and card 0 is cut.
             const int firstWhole = static_cast<int>(std::ceil((rail.contentOffset.x - designMargin) / step - 1e-6));
             // The cues are built as arguments to If whether they show or not, so their targets
             // are clamped to 0 through this index. With the last card wholly shown, lastWhole + 1
             // would otherwise lie past the end of allTools. The clamp needs at least one tool.
             const int last = static_cast<int>(tarvik::allTools.size()) - 1;
             // Before the rail has been measured it shows no cue.
             const bool measured = rail.containerSize.width > 0;
             const bool afterHidden = measured && lastWhole < last;
             const bool beforeHidden = measured && firstWhole > 0;
             // The cues come and go inside overlays that stay, so that the scroll view keeps its
             // place in the tree and with it its offset.
             return scroller
                 .overlay(If(afterHidden, cue(false, std::clamp(lastWhole + 1, 0, last))), Alignment::topTrailing)
                 .overlay(If(beforeHidden, cue(true, std::clamp(firstWhole - 1, 0, last))), Alignment::topLeading);
         })});
}

View TarvikDesignScreen::card(ViewContext& context, TarvikTool tool) const
{
    const std::string name = tarvik::localizedName(tool);
    // The closure gets its own copy of the callback and so does not reach back into this screen
    // value. The default callback does nothing; an empty std::function put in its place would
    // throw on a press.
    const auto pick = onPick;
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
    // The label stays when there are no chats, with a sentence under it in place of the rows.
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
        // Row actions capture the entry by value, as this reference is good only while toolChats
        // stands unchanged.
        const TarvikHistoryEntry& entry = toolChats[index];
        // Without a tool the row falls back to a bubble symbol, and its subtitle to the entry's
        // time.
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
    // No gap between rows, because the hairlines divide them; the last row draws none.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {sectionLabel(context, "design.section.chats"), VStack({.spacing = 0}, std::move(rows))});
}

View TarvikDesignScreen::sectionLabel(ViewContext& context, const std::string& key) const
{
    // The margin is part of the label, which lines it up with the first card and the rows.
    return Text(TarvikL10n::s(key))
        .font(Typography::sectionLabel())
        .foregroundColor(themed(context, Colors::textSecondary()))
        .padding(Edge::horizontal, designMargin);
}
