#include "TarvikUI/Team/AgentStatusPill.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <cmath>
#include <memory>
#include <numbers>

using namespace tarvik::views;

namespace {

constexpr double pillBreathPeriod = 1.4;
// One display frame: the breathing dot is drawn again at this pace while it breathes.
constexpr double pillFrame = 1.0 / 60;

// The status dot; while it breathes it redraws itself every frame, and only itself.
struct StatusPillDot {
    Color tint;
    bool breathing = false;

    View body(ViewContext& context) const
    {
        const View dot = Circle().fill(tint).frame({.width = 7, .height = 7});
        if (!breathing)
            return dot;
        const auto frame = context.state<int>("frame", 0);
        const auto pending = context.state<std::shared_ptr<bool>>("pending", std::make_shared<bool>(false));
        (void)frame.get();
        if (auto flag = pending.get(); !*flag) {
            *flag = true;
            context.schedule(pillFrame, [frame, flag] {
                *flag = false;
                frame.set(frame.get() + 1);
            });
        }
        return dot.opacity(TarvikAgentStatusPill::breathingOpacity(context.now()));
    }

    friend bool operator==(const StatusPillDot&, const StatusPillDot&) = default;
};

} // namespace

Color TarvikAgentStatusPill::accent(const TarvikAgentLook& look, ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? look.colors.accentDark : look.colors.accentLight;
}

double TarvikAgentStatusPill::breathingOpacity(double seconds)
{
    const double phase = seconds > 0 ? std::fmod(seconds, pillBreathPeriod) / pillBreathPeriod * 2 * std::numbers::pi
                                     : 0;
    return (1 - std::cos(phase)) * -0.5 * 0.55 + 0.9;
}

View TarvikAgentStatusPill::body(ViewContext& context) const
{
    const Color tertiary = tarvik::themed(context, TarvikTokens::Colors::textTertiary());
    const Color highlight = accent(look, context.env<ColorSchemeKey>());
    const Color tint = working ? highlight : tertiary;
    const std::string status = TarvikL10n::s(working ? "agent.status.working" : "agent.status.idle");
    const bool breathing = working && !context.env<ReduceMotionKey>();
    return HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                  {View(StatusPillDot{tint, breathing}), Text(tarvik::text::uppercased(status))
                                                             .font(TarvikTokens::Typography::caption())
                                                             .tracking(1.3)
                                                             .foregroundColor(tint)})
        .padding(EdgeInsets{.top = 8, .leading = 12, .bottom = 8, .trailing = 12})
        .background(Capsule().fill(working ? highlight.opacity(0.08) : tertiary.opacity(0.05)))
        .overlay(Capsule().stroke(working ? highlight.opacity(0.2) : tertiary.opacity(0.12), 1))
        .accessibilityRepresentation(Text(status).accessibilityLabel(status));
}
