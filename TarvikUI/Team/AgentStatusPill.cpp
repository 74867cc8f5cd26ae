/*
 * Draws the status capsule and works out the pulse of its dot. The body picks one tint for the dot
 * and the word, and lets the dot breathe only when the agent works and motion is not reduced. The
 * pulse is a pure function of the frame's date, so no animation state is stored.
 */
#include "TarvikUI/Team/AgentStatusPill.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/TimelineView.hpp"

#include <cmath>
#include <numbers>

using namespace tarvik::views;

namespace {

// In seconds, the unit of the date handed to breathingOpacity.
constexpr double pillBreathPeriod = 1.4;

// The status dot; while it breathes it is redrawn every frame, and only it.
View statusPillDot(Color tint, bool breathing)
{
    const View dot = Circle().fill(tint).frame({.width = 7, .height = 7});
    // A still dot is returned without a timeline, so an idle pill asks for no frames.
    if (!breathing)
        return dot;
    return View(TimelineView{{}, [dot](tarvik::Date date) {
                                 return dot.opacity(TarvikAgentStatusPill::breathingOpacity(date.sinceReferenceDate));
                             }});
}

} // namespace

Color TarvikAgentStatusPill::accent(const TarvikAgentLook& look, ColorScheme scheme)
{
    return look.colors.accent(scheme);
}

double TarvikAgentStatusPill::breathingOpacity(double seconds)
{
    // The remainder is taken first, which keeps the phase within one turn: at 3.5 seconds 0.7 is
    // left, half a period, so the phase is pi. Zero and negative times rest at phase 0.
    const double phase = seconds > 0 ? std::fmod(seconds, pillBreathPeriod) / pillBreathPeriod * 2 * std::numbers::pi
                                     : 0;
    // The cosine eases the dot at both ends of its range. A quarter of the way, at 0.35 seconds,
    // the cosine is 0 and the opacity is 0.9 - 0.275 = 0.625.
    return (1 - std::cos(phase)) * -0.5 * 0.55 + 0.9;
}

View TarvikAgentStatusPill::body(ViewContext& context) const
{
    const Color tertiary = tarvik::themed(context, TarvikTokens::Colors::textTertiary());
    const Color highlight = accent(look, context.env<ColorSchemeKey>());
    const Color tint = working ? highlight : tertiary;
    const std::string status = TarvikL10n::s(working ? "agent.status.working" : "agent.status.idle");
    const bool breathing = working && !context.env<ReduceMotionKey>();
    // Capitals are for the drawn text alone; the accessibility text below gets the status word as
    // it was localized.
    return HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                  {statusPillDot(tint, breathing), Text(tarvik::text::uppercased(status))
                                                       .font(TarvikTokens::Typography::caption())
                                                       .tracking(1.3)
                                                       .foregroundColor(tint)})
        .padding(EdgeInsets{.top = 8, .leading = 12, .bottom = 8, .trailing = 12})
        .background(Capsule().fill(working ? highlight.opacity(0.08) : tertiary.opacity(0.05)))
        .overlay(Capsule().stroke(working ? highlight.opacity(0.2) : tertiary.opacity(0.12), 1))
        .accessibilityRepresentation(Text(status).accessibilityLabel(status));
}
