/*
 * Shows the living parts of a brain as a column of cards, of which the selected one is unfolded
 * into its facets. The parts and their coverage lines are derived through a memo, and the cards
 * read from that shared result by index. A tap writes a part's id to the selection binding; the
 * next drawing compares that id with each card it builds to decide which one is open. Without
 * parts, a placeholder takes the place of the column.
 */
#include "TarvikUI/WorldScreen/LivingPane.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/WorldScreen/WorldPanePieces.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <memory>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// The living parts of the brain last shown, with each part's coverage line: the drift reads every
// decision, test and edge of the brain, so it is made once per brain rather than at every drawing.
struct LivingPaneParts {
    // The two lists run in parallel: coverage[i] belongs to parts[i]. Sorting or filtering one
    // without the other would put the wrong line on a card.
    std::vector<TarvikLivingPart> parts;
    std::vector<std::string> coverage;
};

LivingPaneParts livingPaneParts(const TarvikBrain& brain)
{
    LivingPaneParts made{TarvikLivingModel::drift(brain, {}), {}};
    made.coverage.reserve(made.parts.size());
    // Coverage is worked out here, in the order of the parts, so that building a card just reads a
    // finished string.
    for (const TarvikLivingPart& part : made.parts)
        made.coverage.push_back(part.coverage().basis);
    return made;
}

View livingPaneCard(ColorScheme scheme, const TarvikLivingPart& part, const std::string& coverage, bool isUnfolded,
                    const Binding<std::optional<std::string>>& selection)
{
    std::vector<View> content{
        Button(
            [selection, id = part.id] {
                // Tapping the open card clears the selection and so folds it; tapping another card
                // replaces the id. As the binding holds a single id, opening one part closes the
                // one before. The id is captured as a copy, so the action doesn't depend on the
                // part staying alive.
                selection.set(selection.get() == id ? std::nullopt : std::optional<std::string>(id));
            },
            HStack(
                {.alignment = VerticalAlignment::center},
                {Text(part.name).font(Typography::rowTitle()).foregroundColor(Colors::textPrimary().resolved(scheme)),
                 Spacer(),
                 Text(coverage).font(Typography::caption()).foregroundColor(Colors::textSecondary().resolved(scheme))})
                .contentShape(Rectangle()))
            .buttonStyle(PlainButtonStyle{})};
    // Facets come in the order of tarvikFacetWalk, not in the order the part stores them, and one
    // for which the part has no view gets no row. A folded card skips this work altogether.
    if (isUnfolded) {
        content.push_back(tarvik::worldpanes::hairline(scheme));
        for (const TarvikFacet facet : tarvikFacetWalk)
            if (const TarvikFacetView* view = part.view(facet))
                content.push_back(
                    TarvikWorldLivingPane::facetRow(scheme, *view).id(std::string(tarvik::rawName(facet))));
    }
    return tarvik::worldpanes::card(scheme, std::move(content));
}

} // namespace

View TarvikWorldLivingPane::facetRow(ColorScheme scheme, const TarvikFacetView& view)
{
    // The title's key is built from the facet's raw name, so renaming a facet also calls for a new
    // "world.facet." entry in the string table.
    std::vector<View> lines{Text(TarvikL10n::s("world.facet." + std::string(tarvik::rawName(view.facet))))
                                .font(Typography::sectionLabel())
                                .foregroundColor(Colors::textSecondary().resolved(scheme))};
    // There are three outcomes: a present facet lists its entries, an absent one shows its absence
    // text if it has one, and otherwise the title stands alone.
    if (view.isPresent()) {
        const Color primary = Colors::textPrimary().resolved(scheme);
        for (const std::string& entry : view.entries)
            lines.push_back(
                Text(entry).font(Typography::caption()).foregroundColor(primary).fixedSize(false, true).id(entry));
    } else if (view.absence) {
        lines.push_back(Text(*view.absence)
                            .font(Typography::caption())
                            .foregroundColor(Colors::textTertiary().resolved(scheme))
                            .fixedSize(false, true));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(lines))
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(Edge::vertical, 2);
}

View TarvikWorldLivingPane::body(ViewContext& context) const
{
    namespace pieces = tarvik::worldpanes;
    using Memo = pieces::PaneMemo<TarvikBrain, LivingPaneParts>;
    const ColorScheme scheme = context.env<ColorSchemeKey>();
    // The result is held by shared pointer because the column builds its cards later, after body
    // has returned. The closures below capture the pointer, which keeps the parts alive even if
    // the memo moves on to another brain.
    const std::shared_ptr<const LivingPaneParts> living =
        pieces::paneMemo<Memo>(context, "parts")->get(brain, livingPaneParts);
    // This check comes before the column so that an empty brain shows the placeholder without the
    // introductory text.
    if (living->parts.empty())
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12},
                      {pieces::empty(scheme, TarvikL10n::s("world.empty"))});

    // A brain of thousands of parts is a column of thousands of cards: only those in view are built.
    const std::optional<std::string> unfolded = selectedPart.get();
    // A copy of the binding goes into the closures, as they may outlive this pane value.
    const auto selection = selectedPart;
    return LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 12},
                      {Text(TarvikL10n::s("world.living.blurb"))
                           .font(Typography::rowSubtitle())
                           .foregroundColor(Colors::textSecondary().resolved(scheme))
                           .fixedSize(false, true),
                       ForEachIndexed(
                           living->parts.size(), [living](std::size_t index) { return living->parts[index].id; },
                           [living, scheme, unfolded, selection](std::size_t index) {
                               // The index is valid for both lists, since they come from the same
                               // derivation. With nothing selected, unfolded is empty and equals
                               // no id, so the cards are all folded.
                               const TarvikLivingPart& part = living->parts[index];
                               return livingPaneCard(scheme, part, living->coverage[index], unfolded == part.id,
                                                     selection);
                           })});
}
