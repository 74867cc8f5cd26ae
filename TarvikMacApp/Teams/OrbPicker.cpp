/*
 * Builds a page of filter chips, agent cards and a footer from two pieces of view state: the set
 * of ticked ids and the optional domain. A chip rewrites the domain, which narrows the cards and
 * leaves the ticks alone. A card rewrites the ticked set, from which the footer derives its discs,
 * names and count. The static functions supply what both halves draw: roster order, texts and
 * display names. Confirming hands the ordered ids to onAssemble and then calls onClose.
 */
#include "TarvikMacApp/Teams/OrbPicker.hpp"

#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/OrbAgents.hpp"
#include "TarvikUI/DesignSystem/OrbAvatar.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Grids.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <array>
#include <utility>

using namespace tarvik::views;

namespace {

// The views point at string literals, which live as long as the program, so an entry can be copied
// or returned freely. Text built at run time must not be put here.
struct PickerCopy {
    std::string_view id;
    std::string_view role;
    std::string_view summary;
};

// Ids are compared exactly, case included, and the first match wins, so an id belongs in one row
// only.
constexpr std::array<PickerCopy, 6> pickerCopy{{
    {"luna", "designer", "Draws screens, and drops the ones that will not survive a human"},
    {"atlas", "architect", "Decides how the parts fit together, and records why"},
    {"forge", "engineer", "Writes code in the shape the project already uses"},
    {"nova", "researcher", "Finds out what is true before the team builds on a guess"},
    {"iris", "qa", "Tries to break it before a human does"},
    {"aegis", "security", "Reads everything and writes nothing"},
}};
// Stands outside the table so that the search never compares against its empty id; it is reached
// only when no row matches.
constexpr PickerCopy pickerOtherCopy{"", "product", "Keeps the work pointed at why the product exists"};

// Scans the table and falls back to the shared entry, so a caller always gets usable text: "iris"
// gives the role "qa", and an id without a row gives "product". The reference stays valid because
// both the table and the fallback are constants at namespace scope.
const PickerCopy& pickerCopyOf(const std::string& id)
{
    for (const auto& entry : pickerCopy)
        if (entry.id == id)
            return entry;
    return pickerOtherCopy;
}

// Padding and height are the same in both states, so choosing a chip changes its colours and not
// its size.
View pickerChip(const std::string& title, bool selected, std::function<void()> action)
{
    return Button(std::move(action), Text(title)
                                         .font(Dad::Font::rowSub)
                                         .foregroundColor(selected ? Dad::onAction : Dad::inkSecondary)
                                         .padding(Edge::horizontal, 11)
                                         .frame({.height = 24})
                                         .background(Capsule().fill(selected ? Dad::action : Color::clear))
                                         .contentShape(Capsule()))
        .buttonStyle(PlainButtonStyle{});
}

// An agent's card: its face, name, role and summary, which chooses it or lets it go.
View pickerCard(const TarvikOrbAgentLook& look, const Binding<std::set<std::string>>& chosen)
{
    // Settles the look of this drawing only; the click handler below reads the set again.
    const bool selected = chosen.get().contains(look.id);
    std::vector<View> lines{View(TarvikOrbAvatar{look, 72, true})
                                .overlay(SystemImage("checkmark")
                                             .font(Font::system(8.5, Font::Weight::bold))
                                             .foregroundColor(selected ? Color::white : Dad::inkTertiary)
                                             .frame({.width = 17, .height = 17})
                                             .background(Circle().fill(selected ? look.role : Dad::fill))
                                             .offset(4, -2),
                                         Alignment::topTrailing),
                            VStack({.alignment = HorizontalAlignment::center, .spacing = 1},
                                   {Text(TarvikOrbPicker::displayName(look.id))
                                        .font(Font::system(13.5, Font::Weight::semibold))
                                        .foregroundColor(Dad::ink),
                                    Text("@" + look.id).font(Dad::Font::mono).foregroundColor(Dad::inkTertiary)}),
                            Text(TarvikOrbPicker::role(look.id))
                                .font(Font::system(10.5))
                                .foregroundColor(look.role)
                                .padding(EdgeInsets{.top = 2.5, .leading = 8, .bottom = 2.5, .trailing = 8})
                                .background(Capsule().fill(look.body.opacity(0.16))),
                            Text(TarvikOrbPicker::summary(look.id))
                                .font(Font::system(11))
                                .foregroundColor(Dad::inkSecondary)
                                .multilineTextAlignment(TextAlignment::center)
                                .fixedSize(false, true)};
    // Depends on the proposed set and not on the tick, so the note stays on a card the person has
    // let go.
    if (TarvikOrbPicker::proposed().contains(look.id))
        lines.push_back(Text("matched this task").font(Font::system(9.5)).foregroundColor(Dad::inkTertiary));
    // One shape serves as fill, outline and content shape, so the three keep the same corners.
    const Shape card = RoundedRectangle(14);
    return Button(
               [chosen, id = look.id] {
                   // Toggles on a copy of the set and writes it back whole. erase returns how many
                   // ids it removed, so 0 means the agent was not ticked and is added: with luna
                   // and atlas ticked, a click on luna leaves atlas, and a second click brings
                   // luna back. The id is captured by value because look refers to an element of a
                   // list that body drops after its loop.
                   auto ids = chosen.get();
                   if (!ids.erase(id))
                       ids.insert(id);
                   chosen.set(std::move(ids));
               },
               VStack({.alignment = HorizontalAlignment::center, .spacing = 8}, std::move(lines))
                   .padding(14)
                   .frame({.maxWidth = infinity})
                   .background(card.fill(selected ? Dad::canvas : Dad::panelWarm))
                   .overlay(selected ? card.stroke(look.role, 1.5) : card.stroke(Dad::hairline, 1))
                   .contentShape(card))
        .buttonStyle(PlainButtonStyle{})
        .opacity(selected ? 1 : 0.72)
        .accessibilityLabel(TarvikOrbPicker::displayName(look.id))
        .accessibilityValue(selected ? "chosen" : "not chosen")
        .id(look.id);
}

} // namespace

// Serves both as the first value of the ticked set and as the test for the "matched this task"
// note, so a change here alters both.
const std::set<std::string>& TarvikOrbPicker::proposed()
{
    // Built on the first call and kept for the program's life, which is why a reference can be
    // returned.
    static const std::set<std::string> ids{"luna", "atlas", "forge"};
    return ids;
}

std::vector<TarvikOrbAgentLook> TarvikOrbPicker::shown(std::optional<TarvikDomain> domain)
{
    std::vector<TarvikOrbAgentLook> looks;
    // The test for an absent domain comes first, so the optional is read only when it holds a
    // value.
    for (const auto& look : TarvikOrbAgents::all())
        if (!domain || TarvikOrbCopy::domain(look.id) == *domain)
            looks.push_back(look);
    return looks;
}

std::vector<std::string> TarvikOrbPicker::ordered(const std::set<std::string>& ids)
{
    // Walks the roster and not the set, because a std::set iterates by string order: luna and
    // atlas would come out as atlas, luna whatever the roster says. Ids without a look drop out on
    // the way.
    std::vector<std::string> inOrder;
    for (const auto& look : TarvikOrbAgents::all())
        if (ids.contains(look.id))
            inOrder.push_back(look.id);
    return inOrder;
}

std::string TarvikOrbPicker::role(const std::string& id)
{
    return std::string(pickerCopyOf(id).role);
}

std::string TarvikOrbPicker::summary(const std::string& id)
{
    return std::string(pickerCopyOf(id).summary);
}

std::string TarvikOrbPicker::displayName(const std::string& id)
{
    // An empty id has no first character to raise and comes back unchanged.
    if (id.empty())
        return id;
    // The rest is cut at the byte length of the original first character, not at 1, so a character
    // of several bytes is not split. For "luna" this joins "L" and "una".
    const std::string first = tarvik::text::prefix(id, 1);
    return tarvik::text::uppercased(first) + id.substr(first.size());
}

std::string TarvikOrbPicker::names(const std::vector<std::string>& ids)
{
    std::string joined;
    // The separator goes in front of each name but the first: luna and atlas give "Luna · Atlas",
    // and an empty list gives an empty string.
    for (const auto& id : ids)
        joined += (joined.empty() ? "" : " · ") + displayName(id);
    return joined;
}

View TarvikOrbPicker::body(ViewContext& context) const
{
    // The handlers below capture these bindings by value and write through them. The proposed ids
    // are only the starting value of the ticks.
    const Binding<std::set<std::string>> chosen = context.state<std::set<std::string>>("chosen", proposed());
    const Binding<std::optional<TarvikDomain>> domain = context.state<std::optional<TarvikDomain>>("domain");

    // "All" stands for the absent domain: it is lit while no domain is set, and a click on it
    // removes the filter.
    std::vector<View> chips{pickerChip("All", !domain.get(), [domain] { domain.set(std::nullopt); })};
    // The domains are listed by hand, so a further one gets a chip only when it is added here.
    for (const auto option : {TarvikDomain::development, TarvikDomain::creative})
        chips.push_back(
            pickerChip(std::string(title(option)), domain.get() == option, [domain, option] { domain.set(option); }));
    const View header =
        HStack({.alignment = VerticalAlignment::top},
               {VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                       {Text("Best matches for your project").font(Dad::Font::title).foregroundColor(Dad::ink),
                        Text("TarvikAI · main — pick the team for this task; each agent owns one slice of the work")
                            .font(Dad::Font::rowSub)
                            .foregroundColor(Dad::inkTertiary)}),
                Spacer(),
                HStack({.alignment = VerticalAlignment::center, .spacing = 2}, std::move(chips))
                    .padding(3)
                    .background(Capsule().fill(Dad::fill))})
            .padding(EdgeInsets{.top = 34, .leading = 24, .bottom = 8, .trailing = 24});

    std::vector<View> cards;
    // The filter decides which cards are drawn, while each card still works on the full ticked
    // set.
    for (const auto& look : shown(domain.get()))
        cards.push_back(pickerCard(look, chosen));
    const View grid = ScrollView(LazyVGrid({GridItem{.size = GridItem::Size::adaptive(170, 220), .spacing = 14}},
                                           {.alignment = HorizontalAlignment::center, .spacing = 14}, std::move(cards))
                                     .padding(20));

    // Taken from all ticks and not from the filtered cards, so an agent hidden by the current
    // domain stays in the footer and in the assembled team.
    const std::vector<std::string> picked = ordered(chosen.get());
    std::vector<View> discs;
    for (const auto& id : picked) {
        // The lookup can come back empty, so it is tested before its colours are read.
        const auto look = TarvikOrbAgents::look(id);
        if (!look)
            continue;
        discs.push_back(Text(tarvik::text::uppercased(tarvik::text::prefix(id, 1)))
                            .font(Font::system(10, Font::Weight::semibold))
                            .foregroundColor(look->role)
                            .frame({.width = 22, .height = 22})
                            .background(Circle().fill(look->body.opacity(0.28)))
                            .overlay(Circle().stroke(Dad::canvas, 1.5)));
    }
    // Sets the state of the confirming button: three ticks read "Assemble team · 3", while none
    // reads "Pick somebody", disabled and dimmed.
    const std::size_t count = chosen.get().size();
    const bool any = count > 0;
    // Copies of the callbacks let the button's handler work without holding on to this picker.
    const auto close = onClose;
    const auto assemble = onAssemble;
    // Discs are 22 wide with a spacing of -7, so each starts 15 after the one before and partly
    // covers it. Clear empties the whole set, including ticks on agents the filter hides.
    const View footer =
        HStack({.alignment = VerticalAlignment::center, .spacing = 12},
               {HStack({.alignment = VerticalAlignment::center, .spacing = -7}, std::move(discs)),
                Text(names(picked)).font(Dad::Font::rowSub).foregroundColor(Dad::inkSecondary).lineLimit(1), Spacer(),
                Button([chosen] { chosen.set({}); },
                       Text("Clear").font(Dad::Font::rowSub).foregroundColor(Dad::inkSecondary))
                    .buttonStyle(PlainButtonStyle{}),
                Button(
                    [close, assemble, picked] {
                        // Both callbacks may be unset, and calling an empty std::function throws,
                        // hence the tests. The team is handed over before the page closes.
                        if (assemble && !picked.empty())
                            assemble(picked);
                        if (close)
                            close();
                    },
                    Text(any ? "Assemble team · " + std::to_string(count) : "Pick somebody")
                        .font(Dad::Font::rowSub)
                        .foregroundColor(Dad::onAction)
                        .padding(Edge::horizontal, 14)
                        .frame({.height = 30})
                        .background(Capsule().fill(Dad::action)))
                    .buttonStyle(PlainButtonStyle{})
                    .disabled(!any)
                    .opacity(any ? 1 : 0.4)})
            .padding(EdgeInsets{.top = 12, .leading = 20, .bottom = 12, .trailing = 20})
            .background(Dad::panelWarm)
            .overlay(Rectangle().fill(Dad::hairline).frame({.height = 1}), Alignment::top);

    // Only the grid scrolls; the header and footer sit outside its scroll view and stay in place.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, {header, grid, footer})
        .background(Dad::canvas);
}
