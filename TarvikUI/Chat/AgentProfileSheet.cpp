/*
 * Builds the profile sheet of a chat partner from values it is handed, keeping no state of its
 * own. The body stacks the portrait and its text lines over either a short notice or a grid of
 * shared messages, then wraps both in the common sheet, whose leading button runs the close
 * callback. Colours are looked up through the view context, so the helpers that draw themed parts
 * take it as an argument.
 */
#include "TarvikUI/Chat/AgentProfileSheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"
#include "TarvikUI/Chat/PresenceDot.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Grids.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// Shared by the team mark, the agent's character and the frames around them, so both kinds of peer
// take the same space.
constexpr double portraitSize = 104;

View profileFace(const TarvikChatPeer& peer)
{
    // The kind is either an agent or a team, so a failed lookup here means a team. A third
    // alternative would need its own branch, because std::get would throw for it. The team's mark
    // carries no presence dot.
    const auto* agent = std::get_if<TarvikChatPeer::Agent>(&peer.kind);
    if (!agent)
        return View(TarvikTeamMark{std::get<TarvikChatPeer::Team>(peer.kind).members})
            .frame({.width = portraitSize, .height = portraitSize});
    // The character is drawn still whatever the presence is, and the dot alone tells it. The dot
    // starts in the bottom trailing corner, and the offset draws it 6 points back in from both
    // edges.
    return ZStack(
        {.alignment = Alignment::bottomTrailing},
        {View(TarvikAgentPlanet{.look = agent->look, .size = portraitSize, .working = false, .bobbing = false})
             .frame({.width = portraitSize, .height = portraitSize}),
         View(TarvikPresenceDot{peer.presence}).scaleEffect(1.3).offset(-6, -6)});
}

View profileTile(const ViewContext& context, const TarvikChatMessage& message, tarvik::Date now)
{
    // A message without a preview also gets the phone symbol, though its tile is square.
    const char* symbol = message.preview == TarvikPreviewDevice::desktop ? "desktopcomputer" : "iphone";
    // The shape takes its aspect ratio before the overlay is added, so the symbol is centred on
    // the fitted tile and not on the space offered to it. The message's id serves as the tile's
    // identity in the grid.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 4},
                  {RoundedRectangle(10)
                       .fill(themed(context, Colors::fillOnSheet()))
                       .aspectRatio(TarvikAgentProfileSheet::tileAspect(message.preview), ContentMode::fit)
                       .overlay(SystemImage(symbol)
                                    .font(Font::system(20, Font::Weight::light))
                                    .foregroundColor(themed(context, Colors::textSecondary()))),
                   Text(TarvikChatClock::shortTime(message.at, now))
                       .font(Typography::caption())
                       .foregroundColor(themed(context, Colors::textTertiary()))})
        .id(message.id.string());
}

} // namespace

double TarvikAgentProfileSheet::tileAspect(std::optional<TarvikPreviewDevice> preview)
{
    return preview ? tarvik::aspect(*preview) : 1.0;
}

View TarvikAgentProfileSheet::body(ViewContext& context) const
{
    std::vector<View> texts{
        Text(peer.name).font(Typography::title()).foregroundColor(themed(context, Colors::textPrimary())),
        // The name again, not the handle.
        Text("@" + peer.name)
            .font(Typography::rowSubtitle())
            .foregroundColor(themed(context, Colors::textSecondary()))};
    // Added only when there is text, so an empty summary leaves neither a blank line nor its 4
    // points of top padding.
    if (!summary.empty())
        texts.push_back(Text(summary)
                            .font(Typography::rowSubtitle())
                            .foregroundColor(themed(context, Colors::textSecondary()))
                            .multilineTextAlignment(TextAlignment::center)
                            .fixedSize(false, true)
                            .padding(Edge::top, 4));
    const View portrait = VStack({.alignment = HorizontalAlignment::center, .spacing = 12},
                                 {profileFace(peer),
                                  VStack({.alignment = HorizontalAlignment::center, .spacing = 2}, std::move(texts))})
                              .frame({.maxWidth = infinity});

    View sharedPart = EmptyView();
    if (shared.empty()) {
        sharedPart = Text(TarvikL10n::s("profile.agent.nothing"))
                         .font(Typography::rowSubtitle())
                         .foregroundColor(themed(context, Colors::textSecondary()))
                         .multilineTextAlignment(TextAlignment::center)
                         .fixedSize(false, true);
    } else {
        // The times are read against the moment the grid is drawn.
        const tarvik::Date now = tarvik::SystemClock::shared().now();
        // One reading of the clock serves the whole grid, so two tiles cannot count their days
        // back from different moments.
        std::vector<View> cells;
        cells.reserve(shared.size());
        for (const auto& message : shared)
            cells.push_back(profileTile(context, message, now));
        sharedPart = VStack({.alignment = HorizontalAlignment::leading, .spacing = 12},
                            {Text(TarvikL10n::s("profile.agent.shared", {static_cast<long long>(shared.size())}))
                                 .font(Typography::sectionLabel())
                                 .foregroundColor(themed(context, Colors::textSecondary())),
                             LazyVGrid({GridItem{.size = GridItem::Size::adaptive(96, 140), .spacing = 8}},
                                       {.alignment = HorizontalAlignment::center, .spacing = 8}, std::move(cells))})
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading});
    }

    return View(TarvikSheet{
        .title = TarvikL10n::s("profile.agent.title"),
        .leading = TarvikSheetLeading::close,
        .onLeading = onClose,
        .content = VStack({.alignment = HorizontalAlignment::center, .spacing = 24}, {portrait, sharedPart})
                       .padding(EdgeInsets{.leading = 16, .trailing = 16})
                       .padding(EdgeInsets{.bottom = 32}),
    });
}
