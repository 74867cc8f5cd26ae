/*
 * Plays feedback at press-down for button styles. The plain style passes the label and pressed
 * state to a view that watches for changes of that state, and the haptic sink does the playing.
 * The environment switch is read when the body is built, and the handler keeps that value.
 */
#include "TarvikUI/DesignSystem/Haptics.hpp"

#include "TarvikViews/Shape.hpp"

using namespace tarvik::views;

namespace {

struct PressFeedbackView {
    View content;
    bool isPressed;
    TarvikFeedback feedback;

    View body(ViewContext& ctx) const
    {
        Binding<int> tick = ctx.state<int>("tick", 0);
        const bool enabled = ctx.env<TarvikHapticsEnabledKey>();
        const TarvikFeedback kind = feedback;
        return content.onChange(isPressed, std::function<void(const bool&, const bool&)>(
                                               [tick, enabled, kind](const bool&, const bool& pressed) {
                                                   // The handler also runs on release, when pressed is
                                                   // false, so one press plays once.
                                                   if (!pressed || !enabled)
                                                       return;
                                                   tick.set(tick.get() + 1);
                                                   tarvik::HapticSink::play(kind);
                                               }));
    }
};

} // namespace

View TarvikPressFeedback(View content, bool isPressed, TarvikFeedback feedback)
{
    return PressFeedbackView{std::move(content), isPressed, feedback};
}

View TarvikPlainButtonStyle::makeBody(const ButtonConfiguration& configuration) const
{
    // The rectangular content shape makes gaps inside the label pressable too.
    return TarvikPressFeedback(configuration.label.contentShape(Rectangle()), configuration.isPressed, feedback);
}
