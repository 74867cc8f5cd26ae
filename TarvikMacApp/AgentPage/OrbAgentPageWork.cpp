/*
 * Draws two sections of an agent's page: sample tasks that can be handed over with one press, and
 * the list of what the agent may touch. work() lays the starter texts out as cards built by
 * sample(), and the cards share state.hovered to decide which is lifted. capability() draws the
 * rows that permissions() derives from a grant.
 */
#include "TarvikKit/Rules/DomainPacks.hpp"
#include "TarvikMacApp/AgentArt/AgentArt.hpp"
#include "TarvikMacApp/AgentPage/OrbAgentPage.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/LoadedImage.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

View TarvikOrbAgentPage::work(const State& state) const
{
    const auto starters = TarvikOrbCopy::starters(id);
    // The key is the position, so two starters with the same text still get a card each. The page,
    // the state and the texts are captured by value because the builder may run after work() has
    // returned.
    View cards = ForEachIndexed(
        starters.size(), [](std::size_t position) { return std::to_string(position); },
        [page = *this, state, starters](std::size_t position) {
            // Each card may grow without limit, which lets the cards divide the width of the row
            // between them.
            return page.sample(state, starters[position], position).frame({.maxWidth = infinity});
        });
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {sectionLabel("Its work"), HStack({.alignment = VerticalAlignment::top, .spacing = 12}, {cards})});
}

View TarvikOrbAgentPage::sample(const State& state, const std::string& text, std::size_t position) const
{
    // The hovered card is known by its text. With nothing hovered the state is empty, which equals
    // no text, so no card is lifted.
    const bool lifted = state.hovered.get() == text;
    // The picture fills the area the card gives it and never widens the card.
    View picture = EmptyView();
    // The position chooses the picture as well as the text, so reordering the starters pairs them
    // with other pictures. Without a picture a faint symbol fills the same area.
    if (const auto art = TarvikAgentArt::task(id, position))
        picture = art->view(true).aspectRatio(std::nullopt, ContentMode::fill);
    else
        picture = SystemImage("photo")
                      .font(Font::system(18, Font::Weight::light))
                      .foregroundColor(Dad::inkTertiary.opacity(0.5));
    // The order matters: the frame fixes the height at 118, the overlay may spill over it because
    // the picture fills, and the clip then cuts the spill to the rounded corners.
    View illustration = RoundedRectangle(10)
                            .fill(Dad::panelWarm)
                            .frame({.height = 118, .maxWidth = infinity})
                            .overlay(picture)
                            .clipShape(RoundedRectangle(10));
    // Copied so that the closure depends on neither the page nor its lifetime.
    const auto give = onAssign;
    View tryButton = Button([give, text] { give(text); },
                            Text("Try")
                                .font(Font::system(11.5, Font::Weight::semibold))
                                .foregroundColor(lifted ? Dad::onAction : Dad::inkSecondary)
                                .padding(Edge::horizontal, 14)
                                .frame({.height = 26})
                                .background(Capsule().fill(lifted ? Dad::action : Dad::fill)))
                         .buttonStyle(PlainButtonStyle{});
    const auto hovered = state.hovered;
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 9},
                  {illustration,
                   Text(text)
                       .font(Font::system(12.5))
                       .foregroundColor(Dad::ink)
                       .multilineTextAlignment(TextAlignment::leading)
                       .fixedSize(false, true)
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading}),
                   tryButton})
        .padding(11)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(lifted ? RoundedRectangle(13).fill(Dad::canvas).shadow(Color::black.opacity(0.09), 12, 0, 4)
                           : RoundedRectangle(13).fill(Dad::canvas))
        .overlay(RoundedRectangle(13).stroke(lifted ? Dad::inkTertiary.opacity(0.45) : Dad::hairline, 1))
        .onHover([hovered, text](bool inside) {
            // A card entered just before the previous one reports its exit stays lifted.
            if (inside)
                hovered.set(text);
            else if (hovered.get() == text)
                hovered.set(std::nullopt);
        });
}

// The order here is the order on screen. The labels also serve as row keys in capability(), so no
// two may be the same.
std::vector<TarvikOrbAgentPage::Permission> TarvikOrbAgentPage::permissions(const TarvikCapabilityGrant& grant)
{
    return {{"Read your project", grant.readFiles},
            {"Change files", grant.writeFiles},
            {"Run the project's own commands", grant.runCommands},
            {"Reach the internet", grant.network},
            {"Delete anything", grant.deleteFiles}};
}

std::vector<TarvikOrbAgentPage::Permission> TarvikOrbAgentPage::permissions() const
{
    // An agent without a definition of its own is shown with the builder grant; one with a
    // definition is shown with its resolved grant, not the raw one.
    const auto definition = TarvikOrbCopy::definition(id);
    return permissions(definition ? TarvikDomainPacks::resolvedGrant(*definition) : TarvikCapabilityGrant::builder());
}

View TarvikOrbAgentPage::capability() const
{
    // Refused permissions stay in the list, with a minus and a paler colour, so the reader also
    // sees what the agent may not do.
    View rows = ForEach(
        permissions(), [](const Permission& permission) { return permission.label; },
        [](const Permission& permission) {
            return HStack({.alignment = VerticalAlignment::center, .spacing = 7},
                          {SystemImage(permission.allowed ? "checkmark" : "minus")
                               .font(Font::system(9, Font::Weight::bold))
                               .foregroundColor(permission.allowed ? Dad::hired : Dad::inkTertiary)
                               .frame({.width = 12}),
                           Text(permission.label)
                               .font(Dad::Font::rowSub)
                               .foregroundColor(permission.allowed ? Dad::inkSecondary : Dad::inkTertiary)});
        });
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 8},
        {sectionLabel("What it can touch"), VStack({.alignment = HorizontalAlignment::leading, .spacing = 6}, {rows})});
}
