/*
 * Draws a slider and turns pointer positions into values. The two conversions are inverses over
 * the same travel, the width less the knob, so a knob moved to the pointer is centred under it.
 * Nothing is stored here: a drag writes to the binding, and drawing reads the binding again.
 */
#include "TarvikMacApp/OrbChart/OrbSlider.hpp"

#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Views.hpp"

#include <algorithm>

using namespace tarvik::views;

double TarvikOrbSlider::knobOffset(double width) const
{
    // Kept at 1 or more, so a control no wider than its knob does not make valueAt divide by zero.
    const double travel = std::max(width - knob, 1.0);
    const double span = range.upperBound - range.lowerBound;
    // An empty range, or one that is not a number, puts the knob at the start.
    if (!(span > 0))
        return 0;
    return travel * std::clamp((value.get() - range.lowerBound) / span, 0.0, 1.0);
}

double TarvikOrbSlider::valueAt(double locationX, double width) const
{
    const double travel = std::max(width - knob, 1.0);
    const double span = range.upperBound - range.lowerBound;
    // The pointer marks the knob's centre, hence the half knob. With width 113, knob 13 and range
    // 0 to 10, x = 56.5 gives 50 / 100 and so 5.
    return range.clamped(range.lowerBound + span * ((locationX - knob / 2) / travel));
}

View TarvikOrbSlider::body() const
{
    // The closures keep this copy, as they may run after the slider itself is gone.
    const TarvikOrbSlider slider = *this;
    return GeometryReader([slider](const GeometryProxy& proxy) -> View {
               const double width = proxy.size.width;
               const double offset = slider.knobOffset(width);
               return ZStack({.alignment = Alignment::leading},
                             {Capsule().fill(Dad::fill).frame({.height = slider.track}),
                              Capsule()
                                  .fill(Dad::action)
                                  .frame({.width = std::max(slider.knob / 2 + offset, 0.0), .height = slider.track}),
                              Circle()
                                  .fill(Color::white)
                                  .overlay(Circle().stroke(Dad::hairline, 1))
                                  .frame({.width = slider.knob, .height = slider.knob})
                                  .shadow(Color::black.opacity(0.14), 1.5, 0, 0.5)
                                  .offset(offset, 0)})
                   .frame({.width = width, .height = slider.knob, .alignment = Alignment::leading})
                   .contentShape(Rectangle())
                   .gesture(DragGesture(0).onChanged([slider, width](const DragGestureValue& drag) {
                       slider.value.set(slider.valueAt(drag.location.x, width));
                   }));
           })
        .frame({.height = knob});
}
