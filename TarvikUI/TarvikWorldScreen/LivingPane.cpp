/*
 * Draws the brain's living parts as a column of cards, each with the part's name and coverage line
 * in a header button and its facets below when it is unfolded. The parts and their lines come out
 * of a memo asked with the brain, so a drawing that only folds or unfolds a card can reuse them.
 * Which part is unfolded is kept in selectedPart: a tap on a header writes it and the next run of
 * body reads it.
 */
#include "TarvikUI/TarvikWorldScreen/LivingPane.hpp"

#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/TarvikWorldScreen/WorldPanePieces.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// The living parts of the brain last shown, with each part's coverage line: the drift reads every
// decision, test and edge of the brain, so it is made once per brain rather than at every drawing.
struct LivingPaneParts {
    std::vector<TarvikLivingPart> parts;
    std::vector<std::string> coverage;
};

// Runs the drift, then fills coverage in the same order, so coverage[i] is the line of parts[i].
// The body walks both with one index, so neither vector may be sorted or filtered without the
// other.
LivingPaneParts livingPaneParts(const TarvikBrain& brain)
{
    LivingPaneParts made{TarvikLivingModel::drift(brain, {}), {}};
    made.coverage.reserve(made.parts.size());
    for (const TarvikLivingPart& part : made.parts)
        made.coverage.push_back(part.coverage().basis);
    return made;
}

} // namespace

View TarvikWorldLivingPane::facetRow(const ViewContext& context, const TarvikFacetView& view)
{
    std::vector<View> lines{Text(TarvikL10n::s("world.facet." + std::string(tarvik::rawName(view.facet))))
                                .font(Typography::sectionLabel())
                                .foregroundColor(themed(context, Colors::textSecondary()))};
    // A present facet lists its entries, one text a line. One that is not present shows its
    // absence text in the fainter tertiary colour, or the label alone when it has no such text.
    if (view.isPresent()) {
        const Color primary = themed(context, Colors::textPrimary());
        for (const std::string& entry : view.entries)
            lines.push_back(
                Text(entry).font(Typography::caption()).foregroundColor(primary).fixedSize(false, true).id(entry));
    } else if (view.absence) {
        lines.push_back(Text(*view.absence)
                            .font(Typography::caption())
                            .foregroundColor(themed(context, Colors::textTertiary()))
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
    const auto living = pieces::paneMemo<Memo>(context, "parts")->get(brain, livingPaneParts);
    if (living->parts.empty())
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12},
                      {pieces::empty(context, TarvikL10n::s("world.empty"))});

    // Read once, so that all the cards of this drawing are compared with the same choice.
    const std::optional<std::string> unfolded = selectedPart.get();
    const Color primary = themed(context, Colors::textPrimary());
    const Color secondary = themed(context, Colors::textSecondary());
    std::vector<View> items{Text(TarvikL10n::s("world.living.blurb"))
                                .font(Typography::rowSubtitle())
                                .foregroundColor(secondary)
                                .fixedSize(false, true)};
    items.reserve(living->parts.size() + 1);
    for (std::size_t index = 0; index < living->parts.size(); ++index) {
        const TarvikLivingPart& part = living->parts[index];
        // An empty choice equals no id, which leaves all the cards folded, and so does an id that
        // no part has.
        const bool isUnfolded = unfolded == part.id;
        const auto selection = selectedPart;
        std::vector<View> content{
            Button(
                [selection, id = part.id] {
                    // The choice is read at the tap, not at the drawing. A tap on the unfolded
                    // part clears it and a tap on another replaces it, so one id at most is held.
                    selection.set(selection.get() == id ? std::nullopt : std::optional<std::string>(id));
                },
                HStack({.alignment = VerticalAlignment::center},
                       {Text(part.name).font(Typography::rowTitle()).foregroundColor(primary), Spacer(),
                        Text(living->coverage[index]).font(Typography::caption()).foregroundColor(secondary)})
                    .contentShape(Rectangle()))
                .buttonStyle(PlainButtonStyle{})};
        if (isUnfolded) {
            content.push_back(pieces::hairline(context));
            // The walk fixes the order of the rows, and a facet the part has no view for is passed
            // over without a gap.
            for (const TarvikFacet facet : tarvikFacetWalk)
                if (const TarvikFacetView* view = part.view(facet))
                    content.push_back(facetRow(context, *view).id(std::string(tarvik::rawName(facet))));
        }
        items.push_back(pieces::card(context, std::move(content)).id(part.id));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(items));
}
