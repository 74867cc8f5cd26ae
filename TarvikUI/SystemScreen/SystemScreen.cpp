/*
 * Lays out a brain's components as sections by kind under a header with counts and the staleness
 * line, and opens a sheet for a tapped row. `body` keeps its costly results in a memo in two
 * layers: what follows from the brain alone, keyed by revision, and the finished row sections,
 * keyed by revision, states and colour scheme. The second layer is built from the first, so the
 * first is brought up to date before it. Header, top bar and sheet are described anew at each
 * evaluation. Without a revision neither layer is reused.
 */
#include "TarvikUI/SystemScreen/SystemScreen.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/SystemScreen/ComponentSheet.hpp"
#include "TarvikUI/SystemScreen/SystemPresentation.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <memory>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// The names shown for each relation kind in a row, not for the row as a whole; the rest of a kind
// are given as a number.
constexpr std::size_t systemScreenSummaryLimit = 3;

// What the rows derive from one brain: worked out again only when the brain changes.
struct SystemScreenDerived {
    // Empty when the host passes no revision. Two empty revisions compare equal, which is why
    // `body` tests for a missing one separately.
    std::optional<std::uint64_t> revision;
    // For the sheet: copied once per brain rather than into every evaluation's presenter.
    std::shared_ptr<const TarvikBrain> brain;
    std::vector<TarvikBrain::KindGroup> groups;
    std::map<std::string, std::string> summaries;
    std::string counts;
};

// The sections of rows as last described, with what they were described from.
struct SystemScreenRows {
    std::optional<std::uint64_t> revision;
    // Kept by value for comparison, since the states can change while the brain and its revision
    // stay the same.
    std::map<std::string, TarvikBrainState> states;
    // Colours are resolved while the rows are built, so rows made for one scheme cannot be shown
    // in another.
    ColorScheme scheme;
    std::vector<View> sections;
};

// Kept in the screen's node and filled in place: replacing it would ask for another evaluation.
struct SystemScreenMemo {
    // Both results are immutable once made; an update puts a new object in the pointer and leaves
    // the old one intact for whoever still holds it.
    std::shared_ptr<const SystemScreenDerived> derived;
    std::shared_ptr<const SystemScreenRows> rows;
};

// Goes through the localized format so that the digits follow the current locale, as in the other
// texts.
std::string systemScreenInteger(std::size_t value)
{
    return TarvikL10n::format("%d", {static_cast<long long>(value)}, TarvikL10n::currentLocale());
}

} // namespace

TarvikBrainState TarvikSystemScreen::state(const std::string& id) const
{
    const auto found = states.find(id);
    return found == states.end() ? TarvikBrainState::verified : found->second;
}

std::string TarvikSystemScreen::counts() const
{
    const auto active = std::count_if(brain.decisions.begin(), brain.decisions.end(), [](const TarvikDecision& each) {
        return each.status == TarvikDecisionStatus::active;
    });
    // The order of the arguments is fixed by the placeholders of "system.counts": components,
    // edges, active decisions.
    return TarvikL10n::s("system.counts",
                         {static_cast<long long>(brain.components.size()),
                          static_cast<long long>(brain.drawableEdges().size()), static_cast<long long>(active)});
}

std::string TarvikSystemScreen::subtitle(const TarvikComponent& component,
                                         const std::map<std::string, std::string>& summaries) const
{
    // A verified component shows its relations; any other state takes their place with a text that
    // names the state and the reference the fact was taken from.
    const TarvikBrainState shown = state(component.id);
    if (shown == TarvikBrainState::verified) {
        const auto found = summaries.find(component.id);
        // `edgeSummaries` has an entry for each component id of its brain, so rows built in `body`
        // find theirs. With another map the summary is worked out here, at the cost of a pass over
        // the edges.
        return found == summaries.end()
                   ? TarvikSystemPresentation::edgeSummary(component.id, brain, systemScreenSummaryLimit)
                   : found->second;
    }
    const auto& reference = component.provenance.sourceRef;
    return TarvikL10n::s("system.state." + std::string(tarvik::rawName(shown)),
                         {reference ? *reference : TarvikL10n::s("system.ref.unknown")});
}

View TarvikSystemScreen::body(ViewContext& context) const
{
    const auto color = [&context](const tarvik::NamedColor& named) { return tarvik::themed(context, named); };
    // The tapped component, or nothing while no sheet is open. Rows set it and the sheet's close
    // action empties it.
    const Binding<std::optional<TarvikComponent>> opened = context.state<std::optional<TarvikComponent>>("opened",
                                                                                                         std::nullopt);
    // The memo made here is only the initial value; later evaluations get back the pointer already
    // stored, and with it the earlier results.
    const auto memo =
        context.state<std::shared_ptr<SystemScreenMemo>>("derived", std::make_shared<SystemScreenMemo>()).get();
    // Rebuilt on the first evaluation, without a revision, or when it differs: stored 4 and passed
    // 5 rebuilds, passed 5 again does not. The brain itself is not compared, so a host that
    // changes it has to pass a new revision or the old counts and rows stay.
    if (!memo->derived || !revision || memo->derived->revision != revision)
        memo->derived = std::make_shared<const SystemScreenDerived>(
            SystemScreenDerived{revision, std::make_shared<const TarvikBrain>(brain), brain.componentsByKind(),
                                TarvikSystemPresentation::edgeSummaries(brain, systemScreenSummaryLimit), counts()});
    // Stays valid to the end of the call, because the memo holds the object and `derived` is not
    // replaced again below.
    const SystemScreenDerived& derived = *memo->derived;

    // Described outside the memo because the staleness text depends on the states, while the
    // counts come ready from `derived`. The spacer and the rectangular content shape let the whole
    // width of the line take the tap, not just its words.
    const View header =
        VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
               {Text(derived.counts).font(Typography::body()).foregroundColor(color(Colors::textPrimary())),
                Button(onOpenStaleness, HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                                               {Text(TarvikSystemPresentation::staleness(brain, states))
                                                    .font(Typography::rowSubtitle())
                                                    .foregroundColor(color(Colors::textSecondary()))
                                                    .multilineTextAlignment(TextAlignment::leading),
                                                Spacer(0),
                                                SystemImage("chevron.right")
                                                    .font(Font::system(13, Font::Weight::semibold))
                                                    .foregroundColor(color(Colors::textTertiary()))})
                                            .frame({.minHeight = 44, .alignment = Alignment::leading})
                                            .contentShape(Rectangle()))
                    .buttonStyle(PlainButtonStyle{})
                    .id("system.staleness")})
            .padding(EdgeInsets{.top = 16});

    // The rows stay as they were while the brain, its states and the colours do: thousands of rows
    // are not described again each time the host evaluates the screen.
    const ColorScheme scheme = context.env<ColorSchemeKey>();
    // The state maps are compared last: that can walk every entry, and it is skipped when a
    // cheaper test has already asked for new rows.
    if (!revision || !memo->rows || memo->rows->revision != revision || memo->rows->scheme != scheme ||
        memo->rows->states != states) {
        std::vector<View> sections;
        for (const TarvikBrain::KindGroup& group : derived.groups) {
            std::vector<View> rows{
                HStack({Text(TarvikL10n::s("system.kind." + std::string(tarvik::rawName(group.kind))))
                            .font(Typography::sectionLabel())
                            .foregroundColor(color(Colors::textSecondary())),
                        Spacer(0),
                        Text(systemScreenInteger(group.components.size()))
                            .font(Typography::caption())
                            .foregroundColor(color(Colors::textTertiary()))})
                    .padding(EdgeInsets{.bottom = 8})};
            // One more than the components, for the heading already in the list.
            rows.reserve(group.components.size() + 1);
            for (const TarvikComponent& component : group.components) {
                // Decides only the dimming; `subtitle` looks the state up again for its text.
                const bool verified = state(component.id) == TarvikBrainState::verified;
                View label =
                    HStack({.alignment = VerticalAlignment::top, .spacing = 12},
                           {View(TarvikProvenanceMark{component.provenance.kind, 9}).padding(EdgeInsets{.top = 6}),
                            VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                                   {Text(component.name)
                                        .font(Typography::rowTitle())
                                        .foregroundColor(color(Colors::textPrimary())),
                                    Text(subtitle(component, derived.summaries))
                                        .font(Typography::rowSubtitle())
                                        .foregroundColor(color(Colors::textSecondary()))
                                        .multilineTextAlignment(TextAlignment::leading)}),
                            Spacer(0)})
                        .opacity(verified ? 1.0 : 0.55)
                        .frame({.minHeight = 44})
                        .padding(EdgeInsets{.top = 8, .bottom = 8})
                        .contentShape(Rectangle());
                // The action holds its own copy of the component, so a tap still works after the
                // groups it came from have been replaced.
                rows.push_back(Button([opened, component] { opened.set(component); }, std::move(label))
                                   .buttonStyle(PlainButtonStyle{})
                                   .id(component.id));
            }
            // Sections carry the kind's name and rows the component's id, so both keep their
            // identity when the list is described again.
            sections.push_back(LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows))
                                   .id("system.kind." + std::string(tarvik::rawName(group.kind))));
        }
        // Stores the very values the test above compares. A value the rows come to depend on has
        // to be added in both places, or they will show it out of date.
        memo->rows = std::make_shared<const SystemScreenRows>(
            SystemScreenRows{revision, states, scheme, std::move(sections)});
    }
    // The sections are copied from the memo, not moved, since the next evaluation may use them
    // again.
    std::vector<View> parts{header};
    parts.insert(parts.end(), memo->rows->sections.begin(), memo->rows->sections.end());
    const View list = ScrollView(
                          {.showsIndicators = true},
                          LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 24}, std::move(parts))
                              .padding(EdgeInsets{.leading = 20, .bottom = 48, .trailing = 20}))
                          .background(View(color(Colors::canvas())).ignoresSafeArea());

    // The top bar stands outside the scroll view, so the close button stays in reach however far
    // the list is scrolled.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {View(TarvikTopBar{TarvikBarPill::none(), std::nullopt, false, TarvikIconGlyph::system("xmark"),
                                     onBack}),
                   list})
        .background(View(color(Colors::canvas())).ignoresSafeArea())
        .sheet<TarvikComponent>(
            opened, [](const TarvikComponent& component) { return component.id; },
            [brain = memo->derived->brain, state = state(opened.get() ? opened.get()->id : std::string()),
             opened](const TarvikComponent& component) {
                // The component is the copy taken at the tap, while the brain and the state come
                // from the evaluation that made this closure. The brain is copied out of the
                // shared pointer only here, when a sheet is built.
                return View(TarvikComponentSheet{component, *brain, state, [opened] { opened.set(std::nullopt); }});
            });
}
