#include "TarvikUI/Dialog/AgentMadeRow.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Records/AgentText.hpp"
#include "TarvikUI/DesignSystem/AgentRichText.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/StatusGlyph.hpp"
#include "TarvikUI/DesignSystem/WorkPulse.hpp"
#include "TarvikViews/AccessibilityActions.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

View TarvikAgentMadeRow::body(ViewContext& context) const
{
    const View row = HStack(
        {.alignment = VerticalAlignment::center, .spacing = 12},
        {TarvikStatusGlyph{focused ? TarvikStatusState::inProgress : TarvikStatusState::success, 19},
         TarvikAgentRichText{title, false}, Spacer(0)});
    const View ringed = tarvikProgressRing(context, row, focused, 1.5,
                                           TarvikMotion::resolve(TarvikMotion::snap, context.env<ReduceMotionKey>()));
    const View element = accessibilityElementIgnoringChildren(ringed).accessibilityLabel(
        TarvikL10n::s("agent.made.a11y", {TarvikAgentText::plain(title)}));
    // Both branches wrap the row in one attribute of the same kind, so that moving the focus keeps
    // the row's nodes and the ring and padding animate away instead of the row being made anew.
    return focused ? element.accessibilityAddTraits(AccessibilityTrait::updatesFrequently)
                   : element.accessibilityHidden(false);
}
