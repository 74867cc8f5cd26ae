/*
 * Draws the marketplace of agents: a header with tabs, search and a create button, a row of domain
 * chips, and a paged grid of cards. body() gathers the state handles and passes the same set to
 * header(), filters() and grid(). The first two write the tab, search text and domain, and set the
 * page back to 0 with each change. grid() turns that state into ids with shown(), cuts one page
 * out with onPage() and draws each id with card(), whose press goes out through onOpen.
 */
#include "TarvikMacApp/AgentPage/OrbMarketplace.hpp"

#include "TarvikMacApp/AgentArt/AgentArt.hpp"
#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/AgentBuilder/AgentBuilder.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Grids.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/LoadedImage.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;

namespace {

// Keeps the first place an id was given and drops later repeats. The search is linear, which suits
// the short lists it is used on.
void marketplaceAppendNew(std::vector<std::string>& ids, const std::string& id)
{
    if (std::ranges::find(ids, id) == ids.end())
        ids.push_back(id);
}

} // namespace

std::string TarvikOrbMarketplace::label(Tab tab)
{
    // There is no default case, so a tab added without a name here falls through to the empty
    // string and draws a button without text.
    switch (tab) {
    case Tab::explore: return "Explore";
    case Tab::mine: return "Mine";
    case Tab::publicStore: return "Public";
    }
    return {};
}

// The order is the order of the chips in filters(), which puts its own "All" chip in front.
const std::vector<std::pair<TarvikDomain, std::string>>& TarvikOrbMarketplace::domainChips()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid for callers.
    static const std::vector<std::pair<TarvikDomain, std::string>> chips{
        {TarvikDomain::development, "Development"}, {TarvikDomain::business, "Business"},
        {TarvikDomain::creative, "Creative"},       {TarvikDomain::research, "Research & Education"},
        {TarvikDomain::marketing, "Marketing"},
    };
    return chips;
}

// Collects the ids for the chosen tab, then removes those that fail the domain or the search.
// Removal keeps the order of what remains, so the order of each source is also the order of the
// cards.
std::vector<std::string> TarvikOrbMarketplace::shown(const State& state) const
{
    // Trimmed and lowercased once, before the loop. A search of spaces alone becomes empty and so
    // filters nothing.
    const std::string query = tarvik::text::lowercased(tarvik::text::trimmingSpacesAndTabs(state.search.get()));
    std::vector<std::string> base;
    switch (state.tab.get()) {
    case Tab::explore: base = TarvikOrbCopy::everyone(); break;
    case Tab::mine:
        // "orb" leads this tab whether or not anything was hired, so the list has at least one
        // entry before the filters run.
        base = {"orb"};
        for (const auto& id : model->hiredTeam())
            base.push_back(id);
        // An agent can be hired and also be shared or self-made. The check keeps it to one card,
        // at its earlier place, and avoids a repeated key in the grid.
        for (const auto& definition : model->shared.get())
            marketplaceAppendNew(base, definition.id);
        for (const auto& definition : model->customAgentStore.definitions())
            marketplaceAppendNew(base, definition.id);
        break;
    case Tab::publicStore:
        for (const auto& listing : model->store().listings())
            base.push_back(listing.id);
        break;
    }
    const auto domain = state.domain.get();
    // Returning true removes the id. The domain is tested first, so a search looks only inside the
    // chosen domain; with no domain set that test is skipped.
    std::erase_if(base, [&](const std::string& id) {
        if (domain && TarvikOrbCopy::domain(id) != *domain)
            return true;
        if (query.empty())
            return false;
        // An id goes only when the query is in none of its id, name and summary; a match in one of
        // them keeps it.
        return id.find(query) == std::string::npos &&
               tarvik::text::lowercased(TarvikOrbCopy::name(id)).find(query) == std::string::npos &&
               tarvik::text::lowercased(TarvikOrbCopy::summary(id)).find(query) == std::string::npos;
    });
    return base;
}

std::size_t TarvikOrbMarketplace::pageCount(std::size_t shownCount)
{
    // Division rounded up: exactly perPage agents give 1 page, and one more gives 2. An empty list
    // would give 0 and is raised to 1, which onPage() and pager() need because they subtract 1
    // from the unsigned count.
    return std::max<std::size_t>(1, (shownCount + perPage - 1) / perPage);
}

std::vector<std::string> TarvikOrbMarketplace::onThisPage(const State& state) const
{
    // Runs the whole filter again. grid() already holds the filtered list and calls onPage()
    // directly instead.
    return onPage(shown(state), state.page.get());
}

// Takes any page number, since the stored one can outlast the list it was chosen for, for example
// when an agent disappears from the source.
std::vector<std::string> TarvikOrbMarketplace::onPage(const std::vector<std::string>& all, std::size_t page)
{
    // A page past the end becomes the last one: with 3 pages, page 7 gives index 2.
    const std::size_t index = std::min(page, pageCount(all.size()) - 1);
    // Both ends are held to the size of the list, so the iterators stay in range. The last page
    // may be short, and an empty list gives 0 and 0 and thus an empty result.
    const std::size_t start = std::min(index * perPage, all.size());
    const std::size_t end = std::min(start + perPage, all.size());
    return {all.begin() + static_cast<std::ptrdiff_t>(start), all.begin() + static_cast<std::ptrdiff_t>(end)};
}

View TarvikOrbMarketplace::body(ViewContext& context) const
{
    // Each handle is asked for under its own name. The three parts of the view receive the same
    // handles, which is how a press in the header or on a chip reaches the grid.
    const State state{
        .tab = context.state<Tab>("tab", Tab::explore),
        .domain = context.state<std::optional<TarvikDomain>>("domain", std::nullopt),
        .search = context.state<std::string>("search", ""),
        .creating = context.state<bool>("creating", false),
        .page = context.state<std::size_t>("page", 0),
    };
    // The sheet's closure takes this pointer and the creating handle, so it does not refer back to
    // this view.
    TarvikMacModel* central = model;
    const auto creating = state.creating;
    // The same creating handle opens and closes the sheet: the header's button sets it to true,
    // and the builder's onClose sets it to false.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {header(state), filters(state), grid(state)})
        .background(View(Dad::panelWarm).ignoresSafeArea())
        .sheet(creating, [central, creating] {
            return View(TarvikOrbAgentBuilder{.model = central, .onClose = [creating] { creating.set(false); }});
        });
}

View TarvikOrbMarketplace::header(const State& state) const
{
    std::vector<View> tabs;
    // The tabs are listed by hand. A new one must be added here as well as in label(), shown() and
    // the table of empty messages in grid().
    for (const Tab tab : {Tab::explore, Tab::mine, Tab::publicStore}) {
        const bool selected = state.tab.get() == tab;
        tabs.push_back(Button(
                           [state, tab] {
                               state.tab.set(tab);
                               // The page belongs to the list that was showing. Without the reset,
                               // page 4 of one tab would carry over into the next.
                               state.page.set(0);
                           },
                           Text(label(tab))
                               .font(Dad::Font::rowSub)
                               .foregroundColor(selected ? Dad::onAction : Dad::inkSecondary)
                               .padding(Edge::horizontal, 13)
                               .frame({.height = 26})
                               .background(selected ? View(Capsule().fill(Dad::action)) : EmptyView())
                               .contentShape(Capsule()))
                           .buttonStyle(PlainButtonStyle{}));
    }
    const auto search = state.search;
    const auto page = state.page;
    // Wraps the search state so that each edit also returns to the first page. Binding the field
    // straight to state.search would leave the page where it was while the results change under
    // it.
    const Binding<std::string> searchText([search] { return search.get(); },
                                          [search, page](std::string text) {
                                              search.set(std::move(text));
                                              page.set(0);
                                          });
    const auto creating = state.creating;
    // The outline of the search field is an overlay and so lies on top of it; it ignores hits so
    // that clicks still reach the text field.
    return HStack({.alignment = VerticalAlignment::center, .spacing = 10},
                  {HStack({.alignment = VerticalAlignment::center, .spacing = 2}, std::move(tabs))
                       .padding(3)
                       .background(Capsule().fill(Dad::fill)),
                   Spacer(),
                   HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                          {SystemImage("magnifyingglass").font(Font::system(11)).foregroundColor(Dad::inkTertiary),
                           TextField("Search agents…", searchText).font(Dad::Font::rowSub).frame({.width = 150})})
                       .padding(Edge::horizontal, 10)
                       .frame({.height = 28})
                       .background(Capsule().fill(Dad::canvas))
                       .overlay(Capsule().stroke(Dad::hairline, 1).allowsHitTesting(false)),
                   Button([creating] { creating.set(true); },
                          HStack({.alignment = VerticalAlignment::center, .spacing = 5},
                                 {SystemImage("plus").font(Font::system(10, Font::Weight::semibold)),
                                  Text("Create agent").font(Dad::Font::rowSub)})
                              .foregroundColor(Dad::onAction)
                              .padding(Edge::horizontal, 12)
                              .frame({.height = 28})
                              .background(Capsule().fill(Dad::action)))
                       .buttonStyle(PlainButtonStyle{}),
                   Button(onClose, SystemImage("xmark")
                                       .font(Font::system(11, Font::Weight::medium))
                                       .foregroundColor(Dad::inkSecondary)
                                       .frame({.width = 26, .height = 26})
                                       .background(Circle().fill(Dad::fill)))
                       .buttonStyle(PlainButtonStyle{})
                       .accessibilityLabel("Close")})
        .padding(EdgeInsets{.top = 34, .leading = 22, .bottom = 10, .trailing = 22});
}

View TarvikOrbMarketplace::filters(const State& state) const
{
    const auto chip = [state](const std::string& title, std::optional<TarvikDomain> domain) {
        // Two empty optionals compare equal, so "All", which carries no domain, is the selected
        // chip when none is set.
        const bool selected = state.domain.get() == domain;
        View face = Text(title)
                        .font(Font::system(11.5))
                        .foregroundColor(selected ? Dad::ink : Dad::inkSecondary)
                        .padding(Edge::horizontal, 11)
                        .frame({.height = 25});
        // Only the selected chip gets a capsule. It is added behind and over the same frame, so
        // the chips do not shift when the selection moves.
        if (selected)
            face = face.background(Capsule().fill(Dad::canvas)).overlay(Capsule().stroke(Dad::hairline, 1));
        return Button(
                   [state, domain] {
                       state.domain.set(domain);
                       // A domain usually leaves a shorter list, so the view starts again from its
                       // first page.
                       state.page.set(0);
                   },
                   face.contentShape(Capsule()))
            .buttonStyle(PlainButtonStyle{});
    };
    std::vector<View> chips{chip("All", std::nullopt)};
    for (const auto& [domain, title] : domainChips())
        chips.push_back(chip(title, domain));
    // The chips scroll sideways when the window is too narrow for them. The fixed vertical size
    // keeps the strip at its own height and leaves the rest to the grid.
    return ScrollView({.axis = Axis::horizontal, .showsIndicators = false},
                      HStack({.alignment = VerticalAlignment::center, .spacing = 6}, std::move(chips))
                          .padding(Edge::horizontal, 22))
        .fixedSize(false, true)
        .padding(Edge::bottom, 12);
}

View TarvikOrbMarketplace::grid(const State& state) const
{
    // Computed once and used for the empty test, the page and the page count, so the three agree
    // and the filter runs once for each draw.
    const auto all = shown(state);
    if (all.empty()) {
        static const std::pair<const char*, const char*> empty[] = {
            {"Nothing matches", "Try a different word, or make one."},
            {"Nobody hired yet", "Open somebody in Explore and press Hire, or describe what you need done and "
                                 "ViruviRedaro writes the agent."},
            {"Nothing shared yet",
             "Agents people published show up here, with how they have actually performed rather than how they "
             "describe themselves. Open one of yours and press Share publicly to put it up."},
        };
        // The row is picked by the number of the tab, so the table must keep the order of the enum
        // and hold a row for each tab; a tab without one would index past the end.
        const auto& [title, detail] = empty[static_cast<std::size_t>(state.tab.get())];
        return VStack({.alignment = HorizontalAlignment::center, .spacing = 8},
                      {Spacer(), Text(title).font(Dad::Font::row).foregroundColor(Dad::inkSecondary),
                       Text(detail)
                           .font(Dad::Font::rowSub)
                           .foregroundColor(Dad::inkTertiary)
                           .multilineTextAlignment(TextAlignment::center)
                           .frame({.maxWidth = 320}),
                       Spacer()})
            .frame({.maxWidth = infinity, .maxHeight = infinity});
    }
    const Tab tab = state.tab.get();
    // The view and the tab are copied for the card builder, which may run after grid() has
    // returned.
    const TarvikOrbMarketplace market = *this;
    // A cell is between 208 and 260 wide, so the number of columns follows the width of the
    // window. The cards are keyed by id, which is why shown() must not give one twice.
    std::vector<View> content{LazyVGrid({GridItem{.size = GridItem::Size::adaptive(208, 260), .spacing = 14}},
                                        {.alignment = HorizontalAlignment::center, .spacing = 14},
                                        {ForEach(
                                            onPage(all, state.page.get()), [](const std::string& id) { return id; },
                                            [market, tab](const std::string& id) { return market.card(id, tab); })})
                                  .padding(EdgeInsets{.top = 0, .leading = 22, .bottom = 14, .trailing = 22})};
    // A single page needs no pager, so the row is left out altogether.
    if (const std::size_t pages = pageCount(all.size()); pages > 1)
        content.push_back(pager(state, pages).padding(Edge::bottom, 20));
    return ScrollView(VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(content)));
}

View TarvikOrbMarketplace::pager(const State& state, std::size_t count) const
{
    const std::size_t page = state.page.get();
    // One flag both dims the symbol and disables the button, so the look and the behaviour cannot
    // drift apart.
    const auto step = [](const std::string& symbol, const std::string& name, bool enabled, std::function<void()> move) {
        return Button(std::move(move), SystemImage(symbol)
                                           .font(Font::system(11, Font::Weight::semibold))
                                           .foregroundColor(enabled ? Dad::inkSecondary : Dad::inkTertiary.opacity(0.4))
                                           .frame({.width = 28, .height = 28})
                                           .background(Circle().fill(Dad::fill)))
            .buttonStyle(PlainButtonStyle{})
            .accessibilityLabel(name)
            .disabled(!enabled);
    };
    // The handle is read again when a button is pressed, so the step starts from the page stored
    // then. The previous button is disabled on page 0, which keeps the unsigned number from
    // wrapping below zero.
    const auto stored = state.page;
    // Pages are stored from 0 and shown from 1: page 0 of 3 reads "1 of 3". The shown number is
    // capped in the same way as in onPage(), so it names the page that is drawn.
    return HStack({.alignment = VerticalAlignment::center, .spacing = 10},
                  {step("chevron.left", "Previous page", page > 0, [stored] { stored.set(stored.get() - 1); }),
                   Text(std::to_string(std::min(page, count - 1) + 1) + " of " + std::to_string(count))
                       .font(Dad::Font::rowSub)
                       .foregroundColor(Dad::inkSecondary)
                       .monospacedDigit(),
                   step("chevron.right", "Next page", page + 1 < count, [stored] { stored.set(stored.get() + 1); })});
}

View TarvikOrbMarketplace::card(const std::string& id, Tab tab) const
{
    const auto& hiredAgents = model->library.get().settings.hiredAgents;
    // "orb" counts as hired without being in the settings list, in line with its fixed place in
    // the Mine tab.
    const bool hired = id == "orb" || std::ranges::find(hiredAgents, id) != hiredAgents.end();
    const bool onPublic = tab == Tab::publicStore;
    // The seal and the listing are looked up for the public tab only; elsewhere a card shows
    // neither the seal nor a rating.
    const bool official = onPublic && TarvikOrbCopy::builtIn(id);
    const auto listing = onPublic ? model->store().listing(id) : std::nullopt;

    // The picture fills the area and never widens the card; without one, the agent's face stands in.
    View area = RoundedRectangle(10).fill(Dad::panelWarm).frame({.height = 116, .maxWidth = infinity});
    // Position 0 is also what the first sample card on the agent's page asks for, so both show the
    // same picture. The small face is laid on after the clip, so the rounding cuts the picture and
    // not the face.
    if (const auto art = TarvikAgentArt::task(id, 0))
        area = area.overlay(art->view(true).aspectRatio(std::nullopt, ContentMode::fill))
                   .clipShape(RoundedRectangle(10))
                   .overlay(View(TarvikAgentFace{.id = id, .size = 34, .teams = {}})
                                .background(Circle().fill(Dad::canvas))
                                .padding(7),
                            Alignment::topLeading);
    else
        // The face stands clear of the rounded corners: no clipping (an offscreen layer per card) is needed.
        area = area.overlay(View(TarvikAgentFace{.id = id, .size = 104, .teams = {}}));

    std::vector<View> status;
    if (hired) {
        status.push_back(Circle().fill(Dad::hired).frame({.width = 5, .height = 5}));
        status.push_back(Text("Hired").font(Font::system(10.5, Font::Weight::semibold)).foregroundColor(Dad::hired));
    }
    // Pushes the seal to the right edge, whether or not the hired mark stands on the left.
    status.push_back(Spacer());
    if (official)
        status.push_back(SystemImage("checkmark.seal.fill")
                             .font(Font::system(12))
                             .foregroundColor(Dad::hired)
                             .help("Created by ViruviRedaro")
                             .accessibilityLabel("Created by ViruviRedaro"));
    // On the public tab the row keeps its height even when it holds neither mark.
    const bool statusShown = hired || onPublic;

    // The stack has no spacing of its own, so these paddings make the whole gap between picture
    // and name: 10 + 16 + 3 = 29 when hired, 10 + 16 + 10 = 36 when not hired on the public tab,
    // and 10 on the other tabs.
    std::vector<View> face{area,
                           // Unshown, the row holds only its spacer: it takes no height and draws nothing.
                           HStack({.alignment = VerticalAlignment::center, .spacing = 6}, std::move(status))
                               .frame({.height = statusShown ? 16.0 : 0.0})
                               .padding(Edge::top, statusShown ? 10 : 0),
                           Text(TarvikOrbCopy::name(id))
                               .font(Font::system(14.5, Font::Weight::semibold))
                               .foregroundColor(Dad::ink)
                               .lineLimit(1)
                               .padding(Edge::top, hired ? 3 : 10),
                           Text(TarvikOrbCopy::summary(id))
                               .font(Font::system(11.5))
                               .foregroundColor(Dad::inkSecondary)
                               .lineLimit(2)
                               .fixedSize(false, true)
                               .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                               .padding(Edge::top, 4),
                           Spacer(0)};
    // The flexible spacer just before this takes up the spare height, so rating and installs sit
    // at the foot of the card however long the summary is.
    if (listing) {
        const std::string installs = TarvikOrbStore::describeInstalls(listing->installs);
        face.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                              {Text(TarvikStore::rating(*listing).described())
                                   .font(Font::system(10.5))
                                   .foregroundColor(Dad::inkTertiary)
                                   .lineLimit(1),
                               Spacer(4), Text(installs).font(Font::system(10.5)).foregroundColor(Dad::inkTertiary)})
                           .padding(Edge::top, 6));
    }
    const auto open = onOpen;
    // The whole card is one button that passes the id on. The height of 244 includes the padding
    // of 11 above and below, which leaves 222 for the content; being fixed, it keeps the rows of
    // the grid even.
    return Button([open, id] { open(id); },
                  VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(face))
                      .padding(11)
                      .frame({.height = 244, .maxWidth = infinity, .alignment = Alignment::topLeading})
                      .background(RoundedRectangle(14).fill(Dad::canvas))
                      .overlay(RoundedRectangle(14).stroke(Dad::hairline, 1))
                      .contentShape(RoundedRectangle(14)))
        .buttonStyle(PlainButtonStyle{})
        .accessibilityLabel(TarvikOrbCopy::name(id));
}
