/*
 * Both functions delegate to the shared world pane pieces, so the text valueText returns and the
 * value drawn by body use the same digit rule.
 */
#include "TarvikUI/WorldScreen/MeasureLabel.hpp"

#include "TarvikUI/WorldScreen/WorldPanePieces.hpp"

std::string TarvikMeasureLabel::valueText(const TarvikMeasure& measure)
{
    return measure.text("", tarvik::worldpanes::measureFractionDigits(measure.value));
}

tarvik::views::View TarvikMeasureLabel::body(tarvik::views::ViewContext& context) const
{
    return tarvik::worldpanes::measureLabel(context.env<tarvik::views::ColorSchemeKey>(), title, measure, isLeader);
}
