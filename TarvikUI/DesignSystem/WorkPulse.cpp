/*
 * Draws two signs of work under way: a fade that repeats while the work lasts, and a padded ring
 * around the active item. The fade is driven by a flag in view state, since the animation needs a
 * value that changes after the view first appears.
 */
#include "TarvikUI/DesignSystem/WorkPulse.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

const Animation& TarvikWorkPulse::breath()
{
    // Reversing makes the fade return at the same pace, so a full cycle takes 1.8 s.
    static const Animation animation = Animation::easeInOut(0.9).repeatForever(true);
    return animation;
}

View TarvikWorkPulse::body(ViewContext& context) const
{
    const Binding<bool> shimmer = context.state<bool>("shimmer", false);
    const bool pulses = working && !context.env<ReduceMotionKey>();
    // Once the work is done the last change of the flag runs under the default animation, which
    // replaces the repeating one and ends, so a finished view costs no frames.
    const std::optional<Animation> animation = pulses ? breath() : Animation::defaultAnimation();
    const bool nowWorking = working;
    // The flag follows working even under reduced motion, so pulses is tested as well to hold the
    // opacity at 1.
    return content.opacity(pulses && shimmer.get() ? dimmedOpacity : 1.0)
        .animation(animation, shimmer.get())
        .onAppear([shimmer, nowWorking] { shimmer.set(nowWorking); })
        .onChange(working, [shimmer](const bool&, const bool& now) { shimmer.set(now); });
}

View tarvikWorkPulse(View content, bool working, double dimmedOpacity)
{
    return TarvikWorkPulse{std::move(content), working, dimmedOpacity};
}

View tarvikProgressRing(const ViewContext& context, View content, bool active, double lineWidth,
                        const Animation& animation)
{
    // The padding is applied before the background, so the ring is drawn around the padded box, 8
    // points clear of the content at the sides and 4 above and below.
    const double across = active ? 8 : 0;
    const double down = active ? 4 : 0;
    const View ring = active ? View(RoundedRectangle(14).stroke(
                                   tarvik::themed(context, TarvikTokens::Colors::textPrimary()), lineWidth))
                             : EmptyView();
    return content.padding(EdgeInsets{.top = down, .leading = across, .bottom = down, .trailing = across})
        .background(ring)
        .animation(animation, active);
}
