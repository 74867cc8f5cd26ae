/*
 * Lays out one scrolling page in three parts: the built-in looks, a made-up agent that can be
 * edited in place, and the person's chat peers. `peers` turns the stored system state into rows
 * once, when the page is made. After that `CharactersPage::body` refreshes only each row's
 * presence from the central model, which must outlive the page because it is held by plain
 * pointer. The look sections keep their own working switch and do not touch the model.
 */
#include "TarvikMacApp/Gallery/CharactersDemo.hpp"

#include "TarvikKit/Team/Handle.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikUI/Chat/PresenceDot.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Team/TeamModel.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <cstdio>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// Prints two significant digits and drops trailing zeros: 4.37 becomes "4.4 s", 5.0 becomes "5 s"
// and 12.6 becomes "13 s". A value of 100 or more switches to exponent form, so 120 would read
// "1.2e+02 s".
std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2g s", value);
    return text;
}

View line(const ViewContext& context, std::string text, const tarvik::NamedColor& color = Colors::textSecondary())
{
    return Text(std::move(text)).font(Typography::caption()).foregroundColor(tarvik::themed(context, color));
}

// A look's name, role, motion and periods.
View lookCaption(const ViewContext& context, const TarvikAgentLook& look)
{
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 2},
        {Text(look.name).font(Typography::rowTitle()).foregroundColor(tarvik::themed(context, Colors::textPrimary())),
         line(context, look.localizedRole()), line(context, look.localizedMotion()),
         line(context, "blinks every " + seconds(look.blink) + ", bobs every " + seconds(look.bob),
              Colors::textTertiary())});
}

// What the roster made of a built-in look.
View rosterCaption(const ViewContext& context, const TarvikRosterEntry& entry)
{
    // Named as the permission sheet names them, mid-sentence.
    std::string capabilities;
    // The comma goes in only when the text already holds a name, so two capabilities read "a, b"
    // with no stray separator. With none, the text stays empty and the last line says "may
    // nothing". Each label is looked up by the capability's raw name, so changing a raw name also
    // changes the string key.
    for (const TarvikCapability capability : entry.agent.grant.requested())
        capabilities += (capabilities.empty() ? "" : ", ") +
                        tarvik::text::lowercased(
                            TarvikL10n::s("permissions.capability." + std::string(tarvik::rawName(capability))));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                  {line(context, "@" + entry.handle(), Colors::textPrimary()), line(context, entry.summary()),
                   line(context, "safety " + std::string(tarvik::rawName(entry.agent.safety.verdict())) + ", " +
                                     (entry.agent.verified ? "verified" : "not verified")),
                   line(context, "may " + (capabilities.empty() ? std::string("nothing") : capabilities),
                        Colors::textTertiary())});
}

// One look: large and bobbing (a tap switches it between working and idle), then at the full,
// compact and minimal sizes.
struct LookSection {
    TarvikAgentLook look;

    View body(ViewContext& context) const
    {
        const auto working = context.state<bool>("working", false);
        // One flag drives all four planets of the section, so a tap on the large one also switches
        // the small ones, which do not bob.
        const bool busy = working.get();
        std::vector<View> small;
        for (const double size : {44.0, 36.0, 26.0})
            small.push_back(TarvikAgentPlanet{.look = look, .size = size, .working = busy, .bobbing = false});
        std::vector<View> rows{
            HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                   {Button([working] { working.set(!working.get()); },
                           View(TarvikAgentPlanet{.look = look, .size = 116, .working = busy, .bobbing = true}))
                        .buttonStyle(PlainButtonStyle{}),
                    VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                           {lookCaption(context, look), HStack({.alignment = VerticalAlignment::center}, small)})})};
        // A look without a roster entry is still shown, just without the handle, safety and
        // capability lines.
        if (const auto entry = TarvikAgentRoster::entry(look.id))
            rows.push_back(rosterCaption(context, *entry));
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, rows);
    }

    // Compares the look alone; the working switch lives in the view's state and takes no part.
    friend bool operator==(const LookSection&, const LookSection&) = default;
};

// A made agent's look, live from the name typed and the role chosen.
struct MadeAgentSection {
    View body(ViewContext& context) const
    {
        const auto name = context.state<std::string>("name", "Juniper");
        // Kept as the role's raw name because the palette takes the role as text and the chips
        // compare against the same table. The starting value must match an entry there, or no chip
        // shows as selected.
        const auto role = context.state<std::string>("role", "engineer");
        const std::string handle = TarvikHandle::suggestion(name.get());
        // This agent has no stored id, so the suggested handle is passed as the id as well, and
        // typing a new name can change both. `peers` passes the real id instead.
        const TarvikAgentLook look = TarvikAgentPalette::custom(handle, name.get(), handle, role.get());
        std::vector<View> chips;
        for (const auto& [value, text] : tarvik::EnumNames<TarvikAgentRole>::table)
            chips.push_back(View(TarvikChip{.title = std::string(text),
                                            .isSelected = role.get() == text,
                                            .action = [role, choice = std::string(text)] { role.set(choice); }}));
        // The chips go into rows of three, three and the rest: eight roles would give 3, 3 and 2.
        // The fixed offsets need at least six roles in the table, since fewer would move the
        // iterators past the end.
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                      {TextField("Name", name),
                       VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                              {HStack({.spacing = 6}, {chips.begin(), chips.begin() + 3}),
                               HStack({.spacing = 6}, {chips.begin() + 3, chips.begin() + 6}),
                               HStack({.spacing = 6}, {chips.begin() + 6, chips.end()})}),
                       HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                              {View(TarvikAgentPlanet{.look = look, .size = 116, .working = true, .bobbing = true}),
                               lookCaption(context, look)})});
    }

    friend bool operator==(const MadeAgentSection&, const MadeAgentSection&) = default;
};

// A chat peer's face (character or team mark) with its presence dot, name and last-message time.
View peerRow(const ViewContext& context, const TarvikChatPeer& peer, tarvik::Date now)
{
    // Whatever is not an agent is read as a team, so a peer of any other kind would make std::get
    // throw.
    View face = std::holds_alternative<TarvikChatPeer::Agent>(peer.kind)
                    ? TarvikAgentPlanet{.look = std::get<TarvikChatPeer::Agent>(peer.kind).look,
                                        .size = 44,
                                        .working = peer.presence == TarvikPresence::busy,
                                        .bobbing = false}
                          .decorative()
                    : View(TarvikTeamMark{std::get<TarvikChatPeer::Team>(peer.kind).members});
    // A peer with no messages gets an empty text, so its row has the same parts as the others.
    const std::string time = peer.lastAt ? TarvikChatClock::shortTime(*peer.lastAt, now) : std::string();
    return HStack(
        {.alignment = VerticalAlignment::center, .spacing = 12},
        {face.overlay(View(TarvikPresenceDot{peer.presence}), Alignment::bottomTrailing),
         Text(peer.name).font(Typography::rowTitle()).foregroundColor(tarvik::themed(context, Colors::textPrimary())),
         Spacer(), line(context, time, Colors::textTertiary())});
}

struct CharactersPage {
    TarvikMacModel* model;
    // Read when the window opened; only presence follows the central model from then on.
    std::vector<TarvikChatPeer> stored;

    View body(ViewContext& context) const
    {
        const std::set<std::string> working = model->team.get()->working.get();
        std::vector<View> sections;
        for (const auto& look : TarvikAgentPalette::sanctioned())
            sections.push_back(View(LookSection{look}).id(look.id));
        sections.push_back(Divider());
        sections.push_back(View(MadeAgentSection{}));
        sections.push_back(Divider());
        // Taken once, so the times in all rows are measured against the same moment.
        const tarvik::Date now = tarvik::SystemClock::shared().now();
        for (TarvikChatPeer peer : stored) {
            // `peer` is the loop's own copy, so the stored list stays as it was. The lookup uses
            // the peer's full id, so a team shows as busy only if the set holds its "team:" form.
            peer.presence = working.contains(peer.id) ? TarvikPresence::busy : TarvikPresence::online;
            // Hired built-in agents share their ids with the looks listed above, so the prefix
            // keeps the two rows of one agent apart within the same stack.
            sections.push_back(peerRow(context, peer, now).id("peer:" + peer.id));
        }
        return ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 24}, sections).padding(20))
            .background(Rectangle().fill(tarvik::themed(context, Colors::canvas())));
    }
};

} // namespace

// The order is fixed: hired built-in agents, then written ones, then teams, with no sorting by
// last message.
std::vector<TarvikChatPeer> TarvikCharactersDemo::peers(const TarvikSystemState& state,
                                                        const std::set<std::string>& working)
{
    const auto presence = [&working](const std::string& id) {
        return working.contains(id) ? TarvikPresence::busy : TarvikPresence::online;
    };
    // The peer with its chat's last message, when its chat has one.
    const auto peer = [&](std::string id, std::string name, std::string handle, TarvikChatPeer::Kind kind) {
        // `id` is copied here, not moved, because the presence test and the chat lookup below
        // still read it.
        TarvikChatPeer made{id, std::move(name), std::move(handle), std::move(kind), presence(id), {}};
        // A chat that exists but is empty counts as no chat; without that test, `back()` on an
        // empty list would be undefined behaviour.
        if (const auto chat = state.chats.find(id); chat != state.chats.end() && !chat->second.empty()) {
            made.lastMessage = chat->second.back().text;
            made.lastAt = chat->second.back().at;
        }
        return made;
    };
    std::vector<TarvikChatPeer> peers;
    // A hired id that the built-in roster does not know is skipped, so the result can be shorter
    // than the stored list.
    for (const auto& id : state.hired) {
        const auto entry = TarvikAgentRoster::entry(id);
        if (!entry)
            continue;
        peers.push_back(peer(id, entry->look.name, entry->handle(), TarvikChatPeer::Agent{entry->look}));
    }
    for (const auto& [id, config] : state.created) {
        const TarvikAgentLook look = TarvikAgentPalette::custom(id, config.identity.name, config.identity.handle,
                                                                std::string(tarvik::rawName(config.identity.role)));
        peers.push_back(peer(id, config.identity.name, config.identity.handle, TarvikChatPeer::Agent{look}));
    }
    // The prefixed id is also the key for the chat lookup, so a team's last message is found only
    // under "team:" plus its id. The handle stays empty.
    for (const auto& team : state.teams) {
        peers.push_back(
            peer("team:" + team.id, team.name, {}, TarvikChatPeer::Team{static_cast<int>(team.agentIDs.size())}));
    }
    return peers;
}

View TarvikCharactersDemo::make(TarvikMacModel& model)
{
    // The empty working set makes each peer start as online, which is enough because `body` sets
    // the presence again from the model before it draws a row.
    return View(CharactersPage{&model, peers(TarvikSystemStore::load(), {})});
}
