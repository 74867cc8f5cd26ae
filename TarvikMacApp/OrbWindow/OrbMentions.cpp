/*
 * Turns an "@" typed in the draft into agents attached to the message. The draft's tail is read as
 * a query, the query filters the agents on offer, and a pressed row goes through accept, which
 * cuts the query out of the draft and adds the agent to the mentioned list that the chips draw.
 * The draft and that list are the only state involved, and both are read afresh rather than
 * cached.
 */
#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbFlow.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;

// Gives the lower-cased word after the last "@", or nothing when no mention is being typed. "ask
// @Or" gives "or", and a lone "@" gives an empty string, which is still a query.
std::optional<std::string> TarvikOrbWindow::mentionQuery(std::string_view draft)
{
    const auto at = draft.rfind('@');
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view typed = draft.substr(at + 1);
    // A space or newline after the "@" ends the mention, so the list goes away once the writer
    // moves on to the next word.
    if (typed.find_first_of(" \n") != std::string_view::npos)
        return std::nullopt;
    // The "@" must open the draft or follow a blank, which keeps an address such as "a@b" from
    // counting as a mention.
    if (at > 0 && draft[at - 1] != ' ' && draft[at - 1] != '\n')
        return std::nullopt;
    return tarvik::text::lowercased(typed);
}

// No query gives no matches, while an empty query matches every candidate, because an empty string
// is found in any text. The order is "orb" first and then the hired agents as given.
std::vector<std::string> TarvikOrbWindow::mentionMatches(std::optional<std::string> query,
                                                         const std::vector<std::string>& hired)
{
    if (!query)
        return {};
    std::vector<std::string> candidates{"orb"};
    candidates.insert(candidates.end(), hired.begin(), hired.end());
    std::vector<std::string> matches;
    // The query arrives lower-cased, so the name is lower-cased before the comparison; the mention
    // word is compared as it stands.
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(matches), [&](const std::string& id) {
        return TarvikOrbCopy::mentionWord(id).find(*query) != std::string::npos ||
               tarvik::text::lowercased(TarvikOrbCopy::name(id)).find(*query) != std::string::npos;
    });
    return matches;
}

std::optional<std::string> TarvikOrbWindow::mentionQuery() const
{
    return mentionQuery(draft.get());
}

std::vector<std::string> TarvikOrbWindow::mentionMatches() const
{
    return mentionMatches(mentionQuery(), model->hiredTeam());
}

void TarvikOrbWindow::accept(const std::string& mention) const
{
    // Cuts from the last "@" to the end, the same "@" that mentionQuery looks at: "ask @or"
    // becomes "ask ".
    const std::string text = draft.get();
    if (const auto at = text.rfind('@'); at != std::string::npos)
        draft.set(text.substr(0, at));
    auto chips = mentioned.get();
    // An agent is added once only, since the chips use the id as their identity.
    if (std::find(chips.begin(), chips.end(), mention) == chips.end()) {
        chips.push_back(mention);
        mentioned.set(std::move(chips));
    }
}

View TarvikOrbWindow::mentionList() const
{
    auto matches = mentionMatches();
    // Keeps the first six in candidate order, so "orb" stays whenever it matches.
    if (matches.size() > 6)
        matches.resize(6);
    // The rows and their button actions outlive this call, so they hold a copy of the window
    // rather than this.
    const TarvikOrbWindow window = *this;
    View rows = ForEach(
        matches, [](const std::string& id) { return id; },
        [window](const std::string& id) -> View {
            View label =
                HStack(
                    {.alignment = VerticalAlignment::center, .spacing = 8},
                    {View(TarvikAgentFace{.id = id, .size = 22, .teams = {}}).frame({.width = 22, .height = 22}),
                     Text(TarvikOrbCopy::name(id)).font(Dad::Font::row).foregroundColor(Dad::ink),
                     Text("@" + TarvikOrbCopy::mentionWord(id)).font(Dad::Font::mono).foregroundColor(Dad::inkTertiary),
                     Spacer(10)})
                    .padding(Edge::horizontal, 9)
                    .frame({.height = 32})
                    .contentShape(Rectangle());
            return Button([window, id] { window.accept(id); }, label).buttonStyle(PlainButtonStyle{});
        });
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 1}, {rows})
        .padding(6)
        .frame({.width = 300, .alignment = Alignment::leading})
        .background(RoundedRectangle(12).fill(Dad::canvas).shadow(Color::black.opacity(0.16), 22, 0, 6))
        .overlay(RoundedRectangle(12).stroke(Dad::hairline, 1).allowsHitTesting(false))
        .id("mentions");
}

View TarvikOrbWindow::mentionChips() const
{
    const auto chosen = mentioned;
    View chips = ForEach(
        mentioned.get(), [](const std::string& id) { return id; },
        [chosen](const std::string& id) {
            // The list is read again when the button is pressed, not taken from this drawing, so a
            // mention added in between is not lost.
            const auto remove = [chosen, id] {
                auto chips = chosen.get();
                std::erase(chips, id);
                chosen.set(std::move(chips));
            };
            return HStack({.alignment = VerticalAlignment::center, .spacing = 5},
                          {View(TarvikAgentFace{.id = id, .size = 18, .teams = {}}),
                           Text(TarvikOrbCopy::name(id)).font(Font::system(11)).foregroundColor(Dad::ink),
                           Button(remove, SystemImage("xmark")
                                              .font(Font::system(7.5, Font::Weight::bold))
                                              .foregroundColor(Dad::inkTertiary))
                               .buttonStyle(PlainButtonStyle{})
                               .accessibilityLabel("Remove " + TarvikOrbCopy::name(id))})
                .padding(EdgeInsets{.top = 4, .leading = 7, .bottom = 4, .trailing = 7})
                .background(Capsule().fill(Dad::fill));
        });
    return TarvikOrbFlow(6)({chips});
}
