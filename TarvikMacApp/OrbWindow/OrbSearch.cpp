/*
 * Filters the library's chats, the known agents and a fixed set of actions by one normalized
 * query, and draws what is left as sections of rows. The query and the chosen filter live in the
 * view's state; each drawing passes both to the three list functions, which do not depend on one
 * another. Each list first checks whether the filter admits it and then decides what an empty
 * query means for it. A chosen row runs its action and then closes the overlay.
 */
#include "TarvikMacApp/OrbWindow/OrbSearch.hpp"

#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbRowParts.hpp"
#include "TarvikMacApp/OrbTheme/OrbSidebarRow.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;

namespace {

// Lower-cases only the text, so the needle must already have come through needle(). An empty
// needle is found in any text, which is why callers deal with the empty query themselves.
bool searchContains(std::string_view text, std::string_view needle)
{
    return tarvik::text::lowercased(text).find(needle) != std::string::npos;
}

// The filter "all" admits every section; any other filter admits just its own.
bool searchAllows(TarvikOrbSearch::Filter filter, TarvikOrbSearch::Filter section)
{
    return filter == TarvikOrbSearch::Filter::all || filter == section;
}

// A row shows one line under the chat's title: a long turn gives the piece around the match, so
// that a pasted log is not laid out whole for every keystroke in the search field.
constexpr std::int64_t excerptLength = 120;
// Bytes of text kept before the match, so that it is seen with some context: a match at byte 100
// starts the piece at byte 60, and one at byte 30 starts it at 0.
constexpr std::size_t excerptLead = 40;

// Expects wanted in lower case. An empty wanted, or one that is not found, gives the beginning of
// the text.
std::string searchExcerpt(std::string_view text, std::string_view wanted)
{
    std::size_t start = 0;
    if (!wanted.empty()) {
        // Offsets in the lower-cased text are those of the text only where lower-casing kept the
        // length; elsewhere the piece starts at the beginning.
        const std::string lowered = tarvik::text::lowercased(text);
        // The comparison with the lead comes before the subtraction because the offsets are
        // unsigned and would wrap around for a match near the beginning.
        if (const auto at = lowered.find(wanted); at != std::string::npos && lowered.size() == text.size())
            start = at > excerptLead ? at - excerptLead : 0;
    }
    // Going back a fixed number of bytes can land inside a UTF-8 character. Continuation bytes
    // have the form 10xxxxxx, so stepping back while one is found reaches the character's first
    // byte; "é" is C3 A9, and a start on A9 moves to C3.
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    std::string piece = tarvik::text::prefix(text.substr(start), excerptLength);
    // Compared in bytes, like start and both sizes, although the piece was cut by prefix. It tells
    // whether text remains after the piece and so whether the closing ellipsis is due.
    const bool cut = start + piece.size() < text.size();
    // Line breaks become spaces because the row gives the excerpt a single line.
    std::replace(piece.begin(), piece.end(), '\n', ' ');
    return (start > 0 ? "…" : "") + piece + (cut ? "…" : "");
}

} // namespace

// Trims before lower-casing, so a query of blanks alone becomes empty and the lists treat it as no
// query at all.
std::string TarvikOrbSearch::needle(std::string_view query)
{
    return tarvik::text::lowercased(tarvik::text::trimmingWhitespace(query));
}

std::string TarvikOrbSearch::label(Filter filter)
{
    switch (filter) {
    case Filter::all: return "All";
    case Filter::chats: return "Chats";
    case Filter::agents: return "Agents";
    case Filter::actions: return "Actions";
    }
    // Each enumerator returns above; this covers a value outside the enumeration.
    return {};
}

// An empty needle lets every chat through, and the list is then cut to the latest six, under the
// chats filter as well as under "all". With a needle there is no limit.
std::vector<TarvikMacChat> TarvikOrbSearch::chats(std::string_view query, Filter filter) const
{
    if (!searchAllows(filter, Filter::chats))
        return {};
    const std::string wanted = needle(query);
    // The title is tried before the turns, and the search through the turns stops at the first
    // hit, so a long chat is read to its end only when nothing earlier matches.
    const auto matches = [&wanted](const TarvikMacChat& chat) {
        return wanted.empty() || searchContains(chat.title, wanted) ||
               std::any_of(chat.turns.begin(), chat.turns.end(),
                           [&wanted](const TarvikLinkTurn& turn) { return searchContains(turn.text, wanted); });
    };
    // One pass over the library that keeps only the matches, and copies only the chats shown.
    std::vector<const TarvikMacChat*> found;
    // The pointers refer to chats inside the library's own folders, so the library must not change
    // until the copies below are made.
    for (const TarvikMacFolder& folder : model->library.get().folders)
        for (const TarvikMacChat& chat : folder.chats)
            if (matches(chat))
                found.push_back(&chat);
    // Most recently active first, as the library lists them.
    std::stable_sort(found.begin(), found.end(), [](const TarvikMacChat* left, const TarvikMacChat* right) {
        return left->lastActive > right->lastActive;
    });
    // Cutting after the sort is what makes these the six most recent rather than the first six
    // found.
    if (wanted.empty() && found.size() > 6)
        found.resize(6);
    std::vector<TarvikMacChat> chosen;
    chosen.reserve(found.size());
    for (const TarvikMacChat* chat : found)
        chosen.push_back(*chat);
    return chosen;
}

// Searches everyone the copy knows about, not just hired agents, with "orb" put in front. An empty
// needle lists them all under the agents filter but none under "all", where they would crowd the
// recent chats.
std::vector<std::string> TarvikOrbSearch::agents(std::string_view query, Filter filter)
{
    if (!searchAllows(filter, Filter::agents))
        return {};
    const std::string wanted = needle(query);
    if (wanted.empty() && filter == Filter::all)
        return {};
    std::vector<std::string> candidates{"orb"};
    const auto& everyone = TarvikOrbCopy::everyone();
    candidates.insert(candidates.end(), everyone.begin(), everyone.end());
    if (wanted.empty())
        return candidates;
    // The id is compared as it is written; names and summaries without regard to case.
    std::erase_if(candidates, [&wanted](const std::string& id) {
        return id.find(wanted) == std::string::npos && !searchContains(TarvikOrbCopy::name(id), wanted) &&
               !searchContains(TarvikOrbCopy::summary(id), wanted);
    });
    return candidates;
}

std::vector<TarvikOrbSearch::Action> TarvikOrbSearch::actions(std::string_view query, Filter filter) const
{
    if (!searchAllows(filter, Filter::actions))
        return {};
    TarvikMacModel* owner = model;
    // The actions hold the model pointer and a copy of the marketplace callback rather than this,
    // so they can run after this struct is gone; the model itself must still be alive then. The
    // titles must stay distinct, as they serve as row identities.
    std::vector<Action> fixed{{"New chat", "plus",
                               [owner] {
                                   owner->pendingChat = std::nullopt;
                                   owner->openChatID = std::nullopt;
                               }},
                              {"Agent marketplace", "square.grid.2x2", onMarketplace},
                              {"Settings", "gearshape", [owner] { owner->showsSettings = true; }},
                              {"Pair a phone", "iphone", [owner] { owner->showsPairing = true; }},
                              {"Desktop companion", "sparkles", [owner] { owner->showsPet = true; }}};
    const std::string wanted = needle(query);
    // As with agents, the full set appears without a query only when its own filter is chosen.
    if (wanted.empty())
        return filter == Filter::actions ? fixed : std::vector<Action>{};
    std::erase_if(fixed, [&wanted](const Action& action) { return !searchContains(action.id, wanted); });
    return fixed;
}

// Looks for the first turn holding the needle and gives a shortened piece around the match. A chat
// found by its title alone falls through to the beginning of its last turn, and only a chat
// without turns gives nothing.
std::optional<std::string> TarvikOrbSearch::excerpt(const TarvikMacChat& chat, std::string_view query)
{
    const std::string wanted = needle(query);
    if (!wanted.empty()) {
        for (const auto& turn : chat.turns)
            if (searchContains(turn.text, wanted))
                return searchExcerpt(turn.text, wanted);
    }
    if (chat.turns.empty())
        return std::nullopt;
    // The empty needle makes the piece start at the beginning of the turn.
    return searchExcerpt(chat.turns.back().text, {});
}

View TarvikOrbSearch::results(const std::string& query, Filter filter) const
{
    const std::vector<std::string> agentIds = agents(query, filter);
    const std::vector<TarvikMacChat> chatList = chats(query, filter);
    const std::vector<Action> actionList = actions(query, filter);
    // The message takes the place of the whole list, so it appears only when all three lists are
    // empty; with "all" and no query that means a library without chats.
    if (agentIds.empty() && chatList.empty() && actionList.empty()) {
        const std::string message = query.empty() ? "Type to search" : "Nothing matches \u201C" + query + "\u201D";
        return VStack({Spacer(), Text(message).font(Dad::Font::rowSub).foregroundColor(Dad::inkTertiary), Spacer()});
    }

    // Wraps a row's action so that the overlay closes after it has run. Both functions are held by
    // value, as a press comes long after this call.
    const auto closeAfter = [close = onClose](std::function<void()> action) {
        return [action = std::move(action), close] {
            action();
            close();
        };
    };
    // Rows are built lazily, after this call returns: everything they use is captured by value.
    std::vector<View> sections;
    if (!agentIds.empty()) {
        sections.push_back(OrbSectionLabel{"Agents"});
        sections.push_back(ForEach(
            agentIds, [](const std::string& id) { return id; },
            [closeAfter, open = onOpenAgent](const std::string& id) -> View {
                return OrbSidebarRow{.leading = TarvikAgentFace{id, 26, {}},
                                     .title = TarvikOrbCopy::name(id),
                                     .subtitle = TarvikOrbCopy::summary(id),
                                     .leadingWidth = 26,
                                     .action = closeAfter([open, id] { open(id); })};
            }));
    }
    if (!chatList.empty()) {
        sections.push_back(OrbSectionLabel{query.empty() ? "Recent" : "Chats"});
        // Rows are identified by the chat's id, since two chats may share a title. The excerpt is
        // worked out as the row is built, not for the whole list beforehand.
        sections.push_back(ForEach(
            chatList, [](const TarvikMacChat& chat) { return chat.id.string(); },
            [closeAfter, query, owner = model](const TarvikMacChat& chat) -> View {
                return OrbSidebarRow{.leading = OrbRowIcon{"bubble.left"},
                                     .title = chat.title,
                                     .subtitle = excerpt(chat, query),
                                     .action = closeAfter([owner, id = chat.id] { owner->open(id); })};
            }));
    }
    if (!actionList.empty()) {
        sections.push_back(OrbSectionLabel{"Actions"});
        sections.push_back(ForEach(
            actionList, [](const Action& action) { return action.id; },
            [closeAfter](const Action& action) -> View {
                return OrbSidebarRow{
                    .leading = OrbRowIcon{action.icon}, .title = action.id, .action = closeAfter(action.run)};
            }));
    }
    return ScrollView({.showsIndicators = true},
                      LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(sections))
                          .padding(EdgeInsets{.top = 0, .leading = 16, .bottom = 16, .trailing = 16}));
}

View TarvikOrbSearch::body(ViewContext& context) const
{
    // Both values are kept in the view's context, so they last from one drawing to the next while
    // this struct itself holds neither.
    auto query = context.state<std::string>("query", "");
    auto filter = context.state<Filter>("filter", Filter::all);
    // Search opens to be typed into.
    auto typing = context.state<bool>("typing", false);

    View field =
        HStack({.alignment = VerticalAlignment::center, .spacing = 10},
               {SystemImage("magnifyingglass").font(tarvik::views::Font::system(14)).foregroundColor(Dad::inkTertiary),
                TextField("Search chats, agents, actions…", query)
                    .font(tarvik::views::Font::system(16))
                    .focused(typing)
                    .onAppear([typing] { typing.set(true); }),
                Button(onClose, SystemImage("xmark")
                                    .font(tarvik::views::Font::system(11, tarvik::views::Font::Weight::medium))
                                    .foregroundColor(Dad::inkSecondary)
                                    .frame({.width = 26, .height = 26})
                                    .background(Circle().fill(Dad::fill)))
                    .buttonStyle(PlainButtonStyle{})
                    .id("close")})
            .padding(EdgeInsets{.top = 18, .leading = 20, .bottom = 14, .trailing = 20});

    std::vector<View> chips;
    // The chips follow the enumeration's table, so a filter added to the list in the header gets
    // its chip here, but it also needs a case in label().
    for (const auto& [tableCase, rawName] : tarvik::EnumNames<Filter>::table) {
        // A copy of its own: clang before 16 refuses to capture a structured binding.
        const Filter filterCase = tableCase;
        const bool chosen = filter.get() == filterCase;
        chips.push_back(Button([filter, filterCase] { filter.set(filterCase); },
                               Text(label(filterCase))
                                   .font(Dad::Font::rowSub)
                                   .foregroundColor(chosen ? Dad::onAction : Dad::inkSecondary)
                                   .padding(Edge::horizontal, 13)
                                   .frame({.height = 25})
                                   .background(Capsule().fill(chosen ? Dad::action : Color::clear))
                                   .contentShape(Capsule()))
                            .buttonStyle(PlainButtonStyle{})
                            .id(std::string(rawName)));
    }
    // Takes up the remaining width and so keeps the chips at the leading edge.
    chips.push_back(Spacer());
    View filterLine = HStack({.alignment = VerticalAlignment::center, .spacing = 2}, std::move(chips))
                          .padding(EdgeInsets{.top = 10, .leading = 20, .bottom = 10, .trailing = 20});

    // The lists are worked out here from the current query and filter, so a keystroke or a pressed
    // chip shows in the next drawing.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {field, Rectangle().fill(Dad::hairline).frame({.height = 1}), filterLine,
                   results(query.get(), filter.get())})
        .background(Dad::canvas);
}
