/*
 * Builds the slider, stepper and progress bar. The slider and progress bar are primitives that
 * size themselves and paint through drawFilledTrack, while the stepper is composed from two
 * buttons. SliderView and StepperView read their binding while their body runs; presses, drags,
 * arrow keys and button actions write back through that same binding after passing the number
 * through ClosedRange::clamped. The slider therefore draws the value its body last read, not the
 * one just written. The progress bar takes a plain number and handles no input.
 */
#include "TarvikViews/RangeControls.hpp"

#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Internal/Controls/ControlLook.hpp"
#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tarvik::views {

double ClosedRange::clamped(double value) const
{
    // Needs lowerBound to be no greater than upperBound, as std::clamp is undefined for reversed
    // bounds.
    return std::clamp(value, lowerBound, upperBound);
}

namespace detail {

Color accentColor(const EnvironmentValues& env)
{
    // A tint set in the environment wins; without one the controls are blue.
    return env.get<TintKey>().value_or(Color::rgb(0, 0.48, 1));
}

namespace {

// The width a bar-shaped control takes when offered none (or no end of it).
double barWidth(ProposedSize proposal)
{
    if (proposal.width && std::isfinite(*proposal.width))
        return *proposal.width;
    return 100;
}

std::string numberText(double value)
{
    // A default stream writes up to six significant digits and drops trailing zeros: 3.0 becomes
    // "3" and 0.25 stays "0.25", where std::to_string would give "3.000000".
    std::ostringstream out;
    out << value;
    return out.str();
}

// A capsule track with its first `filled` points in `fill`, as sliders and progress bars draw it.
void drawFilledTrack(QPainter& qt, const QRectF& track, double filled, const Color& fill)
{
    // Half the height as the radius makes the ends semicircles. The filled part is not capped to
    // the track here, so callers pass a length that fits.
    double radius = track.height() / 2;
    qt.save();
    qt.setRenderHint(QPainter::Antialiasing);
    qt.setPen(Qt::NoPen);
    qt.setBrush(toQColor(controlTrack));
    qt.drawRoundedRect(track, radius, radius);
    if (filled > 0) {
        qt.setBrush(toQColor(fill));
        qt.drawRoundedRect(QRectF(track.x(), track.y(), filled, track.height()), radius, radius);
    }
    qt.restore();
}

struct SliderPrimitive final : Primitive {
    static constexpr double knobDiameter = 20;
    static constexpr double trackHeight = 4;

    // The live binding, used for writing and as the starting point of arrow keys.
    Binding<double> value = Binding<double>::constant(0);
    // The value as it was when SliderView's body ran; drawing and the accessibility text use this
    // copy.
    double shown = 0;
    ClosedRange range;
    std::optional<double> step;

    const char* kind() const override { return "Slider"; }
    Size sizeThatFits(Node&, ProposedSize proposal) const override { return {barWidth(proposal), knobDiameter}; }
    void place(Node&, Rect) const override {}

    double fraction() const
    {
        double span = range.upperBound - range.lowerBound;
        // Gives 0 to 1 along the range: 2.5 in 0 to 10 is 0.25. An empty range gives 0 instead of
        // dividing by zero.
        return span > 0 ? (range.clamped(shown) - range.lowerBound) / span : 0;
    }
    double snapped(double raw) const
    {
        // Steps are counted from lowerBound, not from zero. Clamping comes last because rounding
        // can pass the end: in 0 to 10 with step 4, 5 snaps to 4, while 10 rounds to three steps,
        // 12, and is brought back to 10.
        if (step && *step > 0)
            raw = range.lowerBound + std::round((raw - range.lowerBound) / *step) * *step;
        return range.clamped(raw);
    }
    // The knob's centre travels between the two ends of the track inset by its radius.
    void setFromPoint(Node& node, Point point) const
    {
        // At least 1, so that a slider no wider than its knob doesn't divide by zero. With a width
        // of 120 the travel is 100, and a point 60 from the left edge gives (60 - 10) / 100 = 0.5.
        double travel = std::max(node.frame.width - knobDiameter, 1.0);
        double part = std::clamp((point.x - node.frame.x - knobDiameter / 2) / travel, 0.0, 1.0);
        value.set(snapped(range.lowerBound + part * (range.upperBound - range.lowerBound)));
    }

    void draw(Node& node, Painter& painter) const override
    {
        Rect bounds = painter.presented(node);
        QPainter& qt = painter.qt();
        // Left edge of the knob, the inverse of setFromPoint: at width 120 and fraction 0.5 it
        // lies 50 in, and the fill ends at 60, under the knob's centre. Changing one mapping
        // without the other would make the knob jump away from the pointer.
        double knobX = bounds.x + fraction() * (bounds.width - knobDiameter);
        drawFilledTrack(qt, QRectF(bounds.x, bounds.midY() - trackHeight / 2, bounds.width, trackHeight),
                        knobX + knobDiameter / 2 - bounds.x, accentColor(node.env).opacity(node.isEnabled() ? 1 : 0.5));
        qt.save();
        qt.setRenderHint(QPainter::Antialiasing);
        qt.setPen(QPen(toQColor(controlBorder), 0.5));
        qt.setBrush(Qt::white);
        // Inset by half a point on each side so that the outline stays within the knob's diameter.
        qt.drawEllipse(QRectF(knobX + 0.5, bounds.midY() - knobDiameter / 2 + 0.5, knobDiameter - 1, knobDiameter - 1));
        qt.restore();
    }

    std::optional<bool> contains(const Node& node, Point point) const override { return node.frame.contains(point); }
    bool pointerPressed(Node& node, Point point, const PointerPress&) const override
    {
        if (!node.isEnabled())
            return false;
        // The knob goes to the pressed point at once, wherever on the slider the press lands.
        setFromPoint(node, point);
        return true;
    }
    void pointerDragged(Node& node, Point point) const override { setFromPoint(node, point); }
    bool acceptsFocus(const Node& node) const override { return node.isEnabled(); }
    KeyPressResult keyPress(Node& node, const KeyPress& press) const override
    {
        if (node.graph.focused() != &node)
            return KeyPressResult::ignored;
        // Without a step an arrow key moves a twentieth of the range.
        double by = step.value_or((range.upperBound - range.lowerBound) / 20);
        // Arrows start from the binding's current value, not from shown, so several presses before
        // a redraw add up. A press at the end of the range still counts as handled, though
        // clamping leaves the value there.
        switch (press.key) {
        case Key::rightArrow:
        case Key::upArrow: value.set(snapped(value.get() + by)); return KeyPressResult::handled;
        case Key::leftArrow:
        case Key::downArrow: value.set(snapped(value.get() - by)); return KeyPressResult::handled;
        default: return KeyPressResult::ignored;
        }
    }
    void describeAccessibility(const Node&, AccessibilityDescription& description) const override
    {
        // A value already in the description is kept; the number is just the fallback.
        if (!description.value)
            description.value = numberText(shown);
    }
};

struct ProgressBarPrimitive final : Primitive {
    static constexpr double barHeight = 6;
    double fraction = 0;

    const char* kind() const override { return "ProgressView"; }
    Size sizeThatFits(Node&, ProposedSize proposal) const override { return {barWidth(proposal), barHeight}; }
    void place(Node&, Rect) const override {}
    void draw(Node& node, Painter& painter) const override
    {
        Rect bounds = painter.presented(node);
        // Any progress above zero fills at least the bar's height, so the rounded end keeps its
        // shape: 1% of a 100 wide bar would be 1 point and is drawn as 6. Zero draws the bare
        // track.
        double filled = fraction > 0 ? std::max(bounds.width * fraction, bounds.height) : 0;
        drawFilledTrack(painter.qt(), QRectF(bounds.x, bounds.y, bounds.width, bounds.height), filled,
                        accentColor(node.env));
    }
    void describeAccessibility(const Node&, AccessibilityDescription& description) const override
    {
        // Rounded to the nearest whole percent, so 0.666 reads as "67%".
        if (!description.value)
            description.value = std::to_string(int(std::lround(fraction * 100))) + "%";
    }
};

View stepperArrow(const std::string& symbol, bool enabled, std::function<void()> action)
{
    return Button(std::move(action),
                  SystemImage(symbol).font(Font::system(8, Font::Weight::bold)).frame({.width = 15, .height = 10}))
        .buttonStyle(PlainButtonStyle{})
        .disabled(!enabled)
        .opacity(enabled ? 1 : 0.35);
}

// Reads the value while its body runs, so that a change of the value from anywhere redraws it.
struct SliderView {
    Binding<double> value;
    ClosedRange range;
    std::optional<double> step;
    View body() const
    {
        auto primitive = std::make_shared<SliderPrimitive>();
        primitive->value = value;
        primitive->shown = value.get();
        primitive->range = range;
        primitive->step = step;
        return View(primitive);
    }
};

struct StepperView {
    std::string label;
    Binding<double> value;
    ClosedRange range;
    double step = 1;
    View body() const
    {
        double current = value.get();
        // Makes one action per arrow. Copies of the binding and range are captured because the
        // action outlives body, and the value is read again at the press, so the step applies to
        // what it is then.
        auto change = [value = value, range = range](double by) {
            return [value, range, by] { value.set(range.clamped(value.get() + by)); };
        };
        // An arrow is enabled only if a whole step fits: in 0 to 10 with step 4, the up arrow is
        // off at 8, since 12 would pass the end. The border on top ignores hits so that presses
        // reach the arrows.
        View arrows = VStack({.spacing = 0},
                             {stepperArrow("chevron.up", current + step <= range.upperBound, change(step)),
                              stepperArrow("chevron.down", current - step >= range.lowerBound, change(-step))})
                          .padding(EdgeInsets{1, 1, 1, 1})
                          .background(RoundedRectangle(5).fill(Color::white))
                          .overlay(RoundedRectangle(5).strokeBorder(controlBorder, 0.5).allowsHitTesting(false));
        return HStack({.spacing = 6}, {Text(label), arrows})
            .accessibilityLabel(label)
            .accessibilityValue(numberText(current));
    }
};

} // namespace
} // namespace detail

using namespace detail;

View Slider(Binding<double> value, ClosedRange range, std::optional<double> step)
{
    return SliderView{std::move(value), range, step};
}

View Stepper(std::string label, Binding<double> value, ClosedRange range, double step)
{
    return StepperView{std::move(label), std::move(value), range, step};
}

View Stepper(std::string label, Binding<int> value, ClosedRange range, int step)
{
    // Adapts the int binding to the double version. Rounding on the way back matters because a
    // plain cast would cut 2.9999 down to 2.
    Binding<double> asDouble([value] { return double(value.get()); },
                             [value](double newValue) { value.set(int(std::lround(newValue))); });
    return Stepper(std::move(label), std::move(asDouble), range, double(step));
}

View ProgressView(double value, double total)
{
    auto primitive = std::make_shared<ProgressBarPrimitive>();
    // Clamped so the bar never overfills: 30 of 120 gives 0.25 and 150 of 120 gives 1. A total of
    // zero or less shows no progress.
    primitive->fraction = total > 0 ? std::clamp(value / total, 0.0, 1.0) : 0;
    return View(primitive);
}

} // namespace tarvik::views
