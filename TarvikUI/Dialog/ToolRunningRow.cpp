/*
 * Draws one tool's row as a status line with an optional summary beneath it. body builds the two
 * lines separately, lets only the status line pulse, then hides both from accessibility and puts a
 * single label in their place.
 */
#include "TarvikUI/Dialog/ToolRunningRow.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/WorkPulse.hpp"
#include "TarvikViews/AccessibilityActions.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

std::string TarvikToolRunningRow::sentence() const
{
    return TarvikL10n::s(done ? "tool.done" : "tool.running", {tarvik::localizedName(tool)});
}

View TarvikToolRunningRow::body(ViewContext& context) const
{
    // Built once and used twice, so the drawn sentence and the spoken label cannot differ.
    const std::string said = sentence();
    const View statusLine =
        HStack({.alignment = VerticalAlignment::center, .spacing = 6},
               {SystemImage(std::string(tarvik::symbol(tool))).font(Font::system(12, Font::Weight::medium)),
                Text(said).font(Typography::body())})
            .foregroundColor(tarvik::themed(context, Colors::textSecondary()));
    // A summary that is present but empty counts as none; otherwise the label would end in a bare
    // comma.
    const bool hasSummary = summary && !summary->empty();
    // The summary is dereferenced only behind the check. The If below takes a finished view and so
    // could not guard the dereference itself.
    View summaryLine = EmptyView();
    if (hasSummary)
        summaryLine = Text(*summary)
                          .font(Typography::body())
                          .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                          .fixedSize(false, true)
                          .transition(Transition::opacityTransition().combined(Transition::move(Edge::top)));
    const View column = VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                               {tarvikWorkPulse(statusLine, !done, pulseOpacity), If(hasSummary, summaryLine)})
                            .frame({.maxWidth = infinity, .alignment = Alignment::leading});
    // Read as one: the sentence, then the summary.
    return accessibilityElementIgnoringChildren(column).accessibilityLabel(hasSummary ? said + ", " + *summary : said);
}
