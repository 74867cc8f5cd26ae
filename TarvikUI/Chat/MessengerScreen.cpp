/*
 * Draws the chat list as one column: a top bar that stays above a scroll view, and inside that a
 * heading followed by the peers' rows. The screen's body reads the clock and hands that same
 * moment to the rows, which turn it into their time text. A row puts an avatar and a two-line
 * label inside one button, and a tap passes that row's peer to the owner's callback.
 */
#include "TarvikUI/Chat/MessengerScreen.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"
#include "TarvikUI/Chat/PresenceDot.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// Where a separator starts: the row's side margin, the avatar and the gap after it.
constexpr double separatorInset = 16 + 44 + 12;

// The stack stretches to the full width with leading alignment, so the heading keeps to the
// leading edge although the list around it centres its children.
View messengerHeader(const ViewContext& context)
{
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {Text(tarvik::text::uppercased(TarvikL10n::s("chats.eyebrow")))
                       .font(Typography::caption())
                       .foregroundColor(themed(context, Colors::textTertiary()))
                       .tracking(2),
                   Text(TarvikL10n::s("chats.title"))
                       .font(Typography::title())
                       .foregroundColor(themed(context, Colors::textPrimary())),
                   Text(TarvikL10n::s("chats.subtitle"))
                       .font(Typography::rowSubtitle())
                       .foregroundColor(themed(context, Colors::textSecondary()))})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(EdgeInsets{.leading = 20, .bottom = 16, .trailing = 20});
}

// Tries the agent case first and reads the kind as a team otherwise. std::get throws if the
// variant holds something else, so a further alternative needs its own branch before that call.
View messengerAvatar(const TarvikChatPeer& peer)
{
    const auto* agent = std::get_if<TarvikChatPeer::Agent>(&peer.kind);
    if (!agent)
        return View(TarvikTeamMark{std::get<TarvikChatPeer::Team>(peer.kind).members})
            .frame({.width = 44, .height = 44});
    // The dot is aligned to the lower trailing corner and shifted by one point on both axes. The
    // planet gets the same 44-point square as the team mark, so labels line up across both kinds
    // of row.
    return ZStack({.alignment = Alignment::bottomTrailing},
                  {View(TarvikAgentPlanet{.look = agent->look, .size = 44, .working = false, .bobbing = false})
                       .frame({.width = 44, .height = 44}),
                   View(TarvikPresenceDot{peer.presence}).offset(1, 1)});
}

View messengerRowLabel(const ViewContext& context, const TarvikChatPeer& peer, tarvik::Date now)
{
    // The spacer takes up the slack between the name and whatever is appended after it, which puts
    // the time at the trailing edge. The second line places its badge the same way.
    std::vector<View> first{Text(peer.name)
                                .font(Typography::rowTitle())
                                .foregroundColor(themed(context, Colors::textPrimary()))
                                .lineLimit(1),
                            Spacer(0)};
    if (peer.lastAt)
        first.push_back(Text(TarvikChatClock::shortTime(*peer.lastAt, now))
                            .font(Typography::caption())
                            .foregroundColor(themed(context, Colors::textTertiary())));
    // Only an empty text counts as no message; spaces are shown as they are.
    std::vector<View> second{Text(peer.lastMessage.empty() ? TarvikL10n::s("chats.empty.preview") : peer.lastMessage)
                                 .font(Typography::rowSubtitle())
                                 .foregroundColor(themed(context, Colors::textSecondary()))
                                 .lineLimit(1)
                                 .truncationMode(TruncationMode::tail),
                             Spacer(0)};
    // Zero and negative counts draw no badge. Only the height is fixed, so the capsule is wider
    // for 128 than for 7.
    if (peer.unread >= 1)
        second.push_back(Text(std::to_string(peer.unread))
                             .font(Typography::caption())
                             .foregroundColor(themed(context, Colors::textInverse()))
                             .padding(EdgeInsets{.leading = 6, .trailing = 6})
                             .frame({.height = 18})
                             .background(Capsule().fill(themed(context, Colors::inverse()))));
    return HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                  {messengerAvatar(peer),
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 3},
                          {HStack({.alignment = VerticalAlignment::firstTextBaseline, .spacing = 8}, std::move(first)),
                           HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(second))})})
        .padding(EdgeInsets{.top = 12, .leading = 16, .bottom = 12, .trailing = 16})
        // The whole padded rectangle takes taps, not only what is drawn.
        .contentShape(Rectangle());
}

// One peer's row, with the separator under it unless it is the last row.
struct MessengerRow {
    TarvikChatPeer peer;
    tarvik::Date now;
    bool separated = false;
    // Must hold a callable, since calling an empty std::function throws; the screen's default is
    // one that does nothing.
    std::function<void(const TarvikChatPeer&)> onOpen;

    View body(ViewContext& context) const
    {
        // The closure holds copies, so a later tap does not depend on this row value still
        // existing. The id is prefixed to differ from the separator's, which is built from the
        // same peer id.
        const View row = Button([open = onOpen, peer = peer] { open(peer); }, messengerRowLabel(context, peer, now))
                             .buttonStyle(TarvikPlainButtonStyle{TarvikFeedback::selection})
                             .id("peer:" + peer.id);
        if (!separated)
            return row;
        // Zero spacing keeps the hairline directly under the row. Its leading padding of 16 + 44 +
        // 12 = 72 points starts the line below the name instead of below the avatar.
        return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                      {row, Rectangle()
                                .fill(themed(context, Colors::separator()))
                                .frame({.height = 0.5})
                                .id("separator:" + peer.id)
                                .padding(EdgeInsets{.leading = separatorInset})});
    }
};

} // namespace

View TarvikMessengerScreen::body(ViewContext& context) const
{
    const Color canvas = themed(context, Colors::canvas());
    // Times and day words are read when the rows are built; nothing refreshes them by itself.
    const tarvik::Date now = tarvik::SystemClock::shared().now();
    // An empty list has no last element to read, hence the fallback, which is not compared because
    // no row is built then. With peers a, b and c, a and b get a separator and c does not; this
    // relies on the ids being unique.
    const std::string lastID = peers.empty() ? std::string() : peers.back().id;
    // Rows are made only as the lazy stack asks for them.
    const View rows = ForEach(
        peers, [](const TarvikChatPeer& peer) { return peer.id; },
        [now, lastID, open = onOpen](const TarvikChatPeer& peer) {
            return View(MessengerRow{peer, now, peer.id != lastID, open});
        });
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {View(TarvikTopBar{.pill = TarvikBarPill::none(),
                                     .rightGlyph = std::nullopt,
                                     .overContent = false,
                                     .leadingGlyph = TarvikIconGlyph::system("xmark"),
                                     .onMenu = onBack}),
                   ScrollView({.showsIndicators = true},
                              LazyVStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                                         {messengerHeader(context), rows})
                                  .padding(Edge::bottom, 48))
                       .background(View(canvas))})
        .background(View(canvas));
}
