/*
 * Builds the glass switch and the selectable row, both as buttons that play selection feedback.
 * Each picks its background from its on or selected state and from the reduced transparency
 * setting: glass normally, a flat outlined fill when transparency is reduced. The row gets its
 * background from the selection surface at the end, which other views can use on their own.
 */
#include "TarvikUI/DesignSystem/GlassControls.hpp"

#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;

View TarvikGlassToggle::body(ViewContext& ctx) const
{
    const bool on = isOn.get();
    const bool reduceTransparency = ctx.env<ReduceTransparencyKey>();
    // Resolved while the context is at hand, because the button's action runs later without one.
    const Animation animation = TarvikMotion::resolve(TarvikMotion::snap, ctx.env<ReduceMotionKey>());
    // 31 - 2 * 2 gives a 27-point knob; the padding of 2 added below brings it back to the full
    // track height of 31.
    const double knobSide = height - 2 * inset;

    View knob = Circle()
                    .fill(themed(ctx, Colors::sheet()))
                    .overlay(Circle().stroke(themed(ctx, Colors::separator()), on ? 0 : 1))
                    .frame({.width = knobSide, .height = knobSide})
                    .shadow(Color::black.opacity(0.22), 2, 0, 1)
                    .padding(inset);
    // Stays empty when the switch is off and transparency is not reduced, since that case gets its
    // glass further down.
    View background = EmptyView();
    if (on)
        background = Capsule().fill(themed(ctx, Colors::inverse()));
    else if (reduceTransparency)
        background = Capsule()
                         .fill(themed(ctx, Colors::fillOnSheet()))
                         .overlay(Capsule().stroke(themed(ctx, Colors::border()), 1));
    // The state moves the knob only through the alignment: padded to 31 points in a track of 51,
    // it travels 20 points between the edges.
    View track = ZStack({.alignment = on ? Alignment::trailing : Alignment::leading}, {View(Color::clear), knob})
                     .frame({.width = width, .height = height})
                     .background(background);
    if (!on && !reduceTransparency)
        track = tarvikGlass(track, TarvikGlassStyle::regularInteractive, Capsule());
    track = track.contentShape(Capsule());

    // The action reads the binding again when pressed instead of using the value captured for
    // drawing, so it flips whatever is current then.
    const auto binding = isOn;
    // The outer frame widens the press area to at least 44 points without enlarging the drawn
    // track. Assistive technologies are given a standard toggle on the same binding in place of
    // the button.
    return Button([binding, animation] { withAnimation(animation, [binding] { binding.set(!binding.get()); }); },
                  track.frame({.minWidth = 44, .minHeight = 44}).contentShape(Rectangle()))
        .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::selection))
        .accessibilityRepresentation(Toggle(label, isOn));
}

View TarvikSelectRow::body(ViewContext&) const
{
    // One shape serves both the press area and the glass, so the two keep the same corners.
    const Shape shape = RoundedRectangle(radius);
    View button = Button(action,
                         tarvikSelectionGlass(
                             content.frame({.maxWidth = infinity, .alignment = Alignment::leading}).contentShape(shape),
                             isSelected, shape))
                      .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::selection));
    return isSelected ? button.accessibilityAddTraits(AccessibilityTrait::isSelected) : button;
}

namespace {

struct SelectionGlass {
    View content;
    bool isSelected;
    Shape shape;

    View body(ViewContext& ctx) const
    {
        // An unselected view is returned bare, so its background disappears entirely with the
        // selection.
        if (!isSelected)
            return content;
        if (ctx.env<ReduceTransparencyKey>())
            return content.background(shape.fill(themed(ctx, Colors::fillOnSheet())))
                .overlay(shape.stroke(themed(ctx, Colors::border()), 1));
        return tarvikGlass(content, TarvikGlassStyle::regularInteractive, shape);
    }
};

} // namespace

View tarvikSelectionGlass(View content, bool isSelected, Shape shape)
{
    return SelectionGlass{std::move(content), isSelected, std::move(shape)};
}
