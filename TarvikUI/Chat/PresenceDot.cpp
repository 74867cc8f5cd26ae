/*
 * Draws two small marks for chat faces: the presence dot and the disc that stands for a team. A
 * busy dot is wrapped in a timeline that feeds its date to the opacity function, so the pulse
 * needs no stored start time. The team disc is a fixed symbol with an optional count laid over it.
 */
#include "TarvikUI/Chat/PresenceDot.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/TimelineView.hpp"

#include <cmath>
#include <numbers>
#include <string>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;

namespace {

constexpr double pulsePeriod = 2;
// The pulse needs no more than twenty redraws a second.
constexpr double pulseInterval = 0.05;

// Fades its content with the clock while active; inactive, it leaves the content alone and keeps
// no timeline.
View busyPulse(View content, bool active)
{
    if (!active)
        return content;
    return View(TimelineView{{.minimumInterval = pulseInterval}, [content](tarvik::Date date) {
                                 return content.opacity(TarvikPresenceDot::pulseOpacity(date));
                             }});
}

} // namespace

double TarvikPresenceDot::pulseOpacity(tarvik::Date date)
{
    // At 0.5 seconds the phase is 0.25, the wave 0 and the opacity 0.55 + 0.45 * 0.5 = 0.775. A
    // date before the reference gives a negative phase; cosine is even, so the result still lies
    // between 0.55 and 1.
    const double phase = std::fmod(date.sinceReferenceDate, pulsePeriod) / pulsePeriod;
    const double wave = std::cos(2 * std::numbers::pi * phase);
    return 0.55 + 0.45 * (0.5 + 0.5 * wave);
}

View TarvikPresenceDot::body(ViewContext& context) const
{
    const Color fill = tarvik::themed(context,
                                      presence == TarvikPresence::offline ? Colors::textTertiary() : Colors::diffAdd());
    const View dot = Circle()
                         .fill(fill)
                         .overlay(Circle().stroke(tarvik::themed(context, Colors::canvas()), 2))
                         .frame({.width = 12, .height = 12});
    // With reduced motion a busy dot is drawn exactly like an online one, and only the
    // accessibility label's key still tells them apart.
    const bool pulsing = presence == TarvikPresence::busy && !context.env<ReduceMotionKey>();
    return busyPulse(dot, pulsing)
        .accessibilityLabel(TarvikL10n::s("chats.presence." + std::string(tarvik::rawName(presence))));
}

View TarvikTeamMark::body(ViewContext& context) const
{
    const Color secondary = tarvik::themed(context, Colors::textSecondary());
    const View mark = ZStack({Circle().fill(tarvik::themed(context, Colors::fillOnSheet())),
                              SystemImage("person.2.fill").font(Font::system(17)).foregroundColor(secondary)})
                          .frame({.width = 44, .height = 44});
    if (members < 1)
        return mark;
    // The badge has minimum sizes only, so a longer number can widen it beyond 16 points.
    const View badge = Text(std::to_string(members))
                           .font(Font::system(10, Font::Weight::semibold))
                           .foregroundColor(secondary)
                           .frame({.minWidth = 16, .minHeight = 16})
                           .background(Circle().fill(tarvik::themed(context, Colors::sheet())))
                           .overlay(Circle().stroke(tarvik::themed(context, Colors::border()), 0.5));
    return mark.overlay(badge, Alignment::bottomTrailing);
}
