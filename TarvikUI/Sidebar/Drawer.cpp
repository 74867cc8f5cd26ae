/*
 * Slides a drawer in from the left while the screen moves aside, driven by drags, a tap beside the
 * drawer, Escape and the accessibility escape action. A single progress value, 0 closed and 1
 * open, places both layers, and a drag writes it directly. On release, speed and distance decide
 * the end state. If that changes isOpen, the onChange handler animates the progress to its target;
 * if isOpen stays the same no change is reported, so settle() is called directly.
 */
#include "TarvikUI/Sidebar/Drawer.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Feedback.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/GeometryReader.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

#include <algorithm>
#include <cmath>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;

double TarvikDrawer::easedProgress(double progress, bool reduceMotion)
{
    // Both ends stay fixed, and in between the screen lags slightly behind the drawer, which moves
    // by the plain progress: 0.5 becomes 0.5 * 0.95 = 0.475.
    return reduceMotion ? progress : progress * (0.9 + 0.1 * progress);
}

double TarvikDrawer::rubberBanded(double x, bool reduceMotion)
{
    if (reduceMotion)
        return std::clamp(x, 0.0, 1.0);
    if (x < 0)
        return 0;
    if (x <= 1)
        return x;
    // Past fully open only 15% of the excess counts, so 1.2 becomes 1.03. At exactly 1 both
    // formulas agree, so the drawer does not jump.
    return 1 + (x - 1) * 0.15;
}

bool TarvikDrawer::edgeDragOpens(double projection, double ratio)
{
    // A strong projection decides alone, whatever the distance. The limits differ: -250 itself
    // closes, while 250 itself is left to the ratio.
    if (projection > 250)
        return true;
    if (projection <= -250)
        return false;
    // The ratio is the distance dragged from the closed position. With a drawer 300 wide, a slow
    // drag of 120 gives 0.4 and falls back, while 150 gives 0.5 and opens.
    return ratio > 0.4;
}

bool TarvikDrawer::closeDragOpens(double projection, double ratio)
{
    if (projection > 250)
        return true;
    if (projection <= -250)
        return false;
    // This drag starts from the open position and its ratio is negative towards closed, so adding
    // 1 gives the progress. A ratio of -0.4 leaves 0.6 and stays open; -0.5 leaves 0.5 and closes.
    return ratio + 1 > 0.5;
}

TarvikDrawer::Threshold TarvikDrawer::trackSwipeThreshold(bool crossed, double progress)
{
    // The gap between 0.4 and 0.3 keeps a finger hovering at the limit from ticking repeatedly:
    // 0.41, 0.35 and 0.41 again tick once, and a tick back needs a value below 0.3.
    if (!crossed && progress >= 0.4)
        return {true, true};
    if (crossed && progress < 0.3)
        return {false, true};
    return {crossed, false};
}

namespace {

// The drawer's view-local state and the steps that move it, shared by the gestures and handlers
// that one evaluation of the body makes. The bindings refer to the state's storage, so a handler
// kept by a gesture still moves the live values.
struct DrawerMotion {
    // The owner's binding. Changing it is what sets off settle() through onChange in the body.
    Binding<bool> isOpen;
    Binding<double> progress;
    Binding<bool> dragging;
    Binding<bool> animating;
    // A counter and not a flag, since the body plays a haptic whenever the value changes.
    Binding<int> hapticTick;
    Binding<bool> crossedOpenThreshold;
    // Counts settles, so that only the latest one's completion ends the movement.
    Binding<int> settles;
    bool reduceMotion = false;
    bool hapticsEnabled = true;

    Animation motion() const { return reduceMotion ? TarvikMotion::reduceMotion : TarvikMotion::flow; }

    void bumpHaptic() const
    {
        if (hapticsEnabled)
            hapticTick.set(hapticTick.get() + 1);
    }

    void track(double value) const
    {
        const auto threshold = TarvikDrawer::trackSwipeThreshold(crossedOpenThreshold.get(), value);
        crossedOpenThreshold.set(threshold.crossed);
        if (threshold.ticks)
            bumpHaptic();
    }

    void settle(bool open, bool haptic) const
    {
        const double target = open ? 1 : 0;
        // Done before the early return, so that even a settle without movement ends the drag and
        // leaves the threshold on the side where the drawer rests.
        dragging.set(false);
        crossedOpenThreshold.set(open);
        // Without a movement animating must stay untouched, as no completion would follow to clear
        // it.
        if (progress.get() == target)
            return;
        if (haptic)
            bumpHaptic();
        animating.set(true);
        const int settle = settles.get() + 1;
        settles.set(settle);
        withAnimation(
            motion(), [&] { progress.set(target); },
            [animating = animating, settles = settles, settle] {
                // If a closing settle numbered 2 interrupts an opening one numbered 1, the
                // completion of 1 finds 2 here and leaves animating on until the second has
                // finished.
                if (settles.get() == settle)
                    animating.set(false);
            });
    }

    void finish(bool open) const
    {
        const double target = open ? 1 : 0;
        dragging.set(false);
        crossedOpenThreshold.set(open);
        if (isOpen.get() == open && std::abs(progress.get() - target) < 0.02) {
            bumpHaptic();
            return;
        }
        // A drag that returns to where it began leaves isOpen as it was, so onChange stays silent
        // and the drawer has to be sent back from here.
        if (isOpen.get() == open)
            settle(open, true);
        else
            isOpen.set(open);
    }

    void close() const
    {
        // With isOpen already false the drawer may still be partly out, and setting false again
        // would report no change.
        if (isOpen.get())
            isOpen.set(false);
        else
            settle(false, true);
    }

    DragGesture edgeOpenGesture(double drawerWidth) const
    {
        // The gesture's closures outlive this call, so they hold a copy of the bindings.
        const DrawerMotion drawer = *this;
        return DragGesture(8)
            .onChanged([drawer, drawerWidth](const DragGestureValue& value) {
                // The direction is judged only until the drag is accepted; after that the finger
                // may wander up or back without losing the drawer.
                if (!drawer.dragging.get()) {
                    const bool rightward = value.translation.width > 0 &&
                                           std::abs(value.translation.height) < std::abs(value.translation.width);
                    if (!rightward)
                        return;
                    drawer.dragging.set(true);
                }
                // The drawer starts closed, so the distance alone gives the progress: 150 on a
                // width of 300 is 0.5.
                const double next = TarvikDrawer::rubberBanded(value.translation.width / drawerWidth,
                                                               drawer.reduceMotion);
                drawer.progress.set(next);
                drawer.track(next);
            })
            .onEnded([drawer, drawerWidth](const DragGestureValue& value) {
                // A movement that was never accepted must not reach finish(), which could change
                // isOpen.
                if (!drawer.dragging.get())
                    return;
                const double projection = TarvikDrawer::projection(value.predictedEndLocation.x, value.location.x);
                drawer.finish(TarvikDrawer::edgeDragOpens(projection, value.translation.width / drawerWidth));
            });
    }

    DragGesture closeDragGesture(double drawerWidth) const
    {
        const DrawerMotion drawer = *this;
        return DragGesture(12)
            .onChanged([drawer, drawerWidth](const DragGestureValue& value) {
                if (!drawer.dragging.get()) {
                    // Either sideways direction is accepted here, unlike at the edge, because a
                    // pull to the right stretches the open drawer a little past 1.
                    if (!(std::abs(value.translation.height) < std::abs(value.translation.width)))
                        return;
                    drawer.dragging.set(true);
                }
                // Counted from the open position: -90 on a width of 300 gives -0.3 + 1 = 0.7.
                const double next = TarvikDrawer::rubberBanded(value.translation.width / drawerWidth + 1,
                                                               drawer.reduceMotion);
                drawer.progress.set(next);
                drawer.track(next);
            })
            .onEnded([drawer, drawerWidth](const DragGestureValue& value) {
                if (!drawer.dragging.get())
                    return;
                const double projection = TarvikDrawer::projection(value.predictedEndLocation.x, value.location.x);
                drawer.finish(TarvikDrawer::closeDragOpens(projection, value.translation.width / drawerWidth));
            });
    }
};

} // namespace

View TarvikDrawer::body(ViewContext& context) const
{
    const bool open = isOpen.get();
    DrawerMotion motion{
        .isOpen = isOpen,
        // Seeded as the appearance leaves it, so the first frame already shows the drawer in place.
        .progress = context.state<double>("progress", open ? 1.0 : 0.0),
        .dragging = context.state<bool>("dragging", false),
        .animating = context.state<bool>("animating", false),
        .hapticTick = context.state<int>("hapticTick", 0),
        .crossedOpenThreshold = context.state<bool>("crossedOpenThreshold", false),
        .settles = context.state<int>("settles", 0),
        .reduceMotion = context.env<ReduceMotionKey>(),
        .hapticsEnabled = context.env<TarvikHapticsEnabledKey>(),
    };
    const double progress = motion.progress.get();
    // True from the first accepted movement until the last settle ends; the screen layer receives
    // it as TarvikForceOpaqueGlassKey.
    const bool moving = motion.dragging.get() || motion.animating.get();
    const double eased = easedProgress(progress, motion.reduceMotion);
    const Color canvas = tarvik::themed(context, Colors::canvas());
    const Color border = tarvik::themed(context, Colors::border());
    const std::string sliverLabel = TarvikL10n::s("sidebar.sliver.label");

    // The screen and the drawer are captured by name because [=] would take only the this pointer
    // for members, and the reader may call the closure later.
    View host = GeometryReader([=, screen = screen, drawerView = drawer](const GeometryProxy& proxy) {
        const Size full = proxy.size;
        const double width = TarvikDrawer::drawerWidth(full.width);
        // Corner radius and shadow follow the plain progress, so at 0.5 the radius is 24 and the
        // shadow opacity 0.05. While open, the screen is disabled and hidden from accessibility,
        // leaving the drawer as the part in use.
        View screenLayer = screen.frame({.maxWidth = infinity, .maxHeight = infinity})
                               .clipShape(RoundedRectangle(48 * progress))
                               .shadow(Color::black.opacity(0.1 * progress), 20, -6, 0)
                               .environment<TarvikForceOpaqueGlassKey>(moving)
                               .offset(width * eased, 0)
                               .disabled(open)
                               .accessibilityHidden(open);
        View drawerBackground = ZStack({.alignment = Alignment::trailing},
                                       {View(canvas), Rectangle().fill(border).frame({.width = 1})});
        // At progress 0 the drawer lies one full width to the left, and at 0.25 a drawer 300 wide
        // is shifted by -225. Its drag runs alongside the gestures of its content and is enabled
        // only while open.
        View drawerLayer = drawerView.frame({.width = width, .maxHeight = infinity})
                               .background(drawerBackground)
                               .offset((progress - 1) * width, 0)
                               .simultaneousGesture(motion.closeDragGesture(width), open)
                               .accessibilityEscapeAction([motion] { motion.close(); });
        // Catches the opening drag at the left edge. It lies above the drawer, so it must let
        // touches through once that is open.
        View edgeStrip = View(Color::clear)
                             .frame({.width = TarvikDrawer::edgeWidth, .maxHeight = infinity})
                             .contentShape(Rectangle())
                             .highPriorityGesture(motion.edgeOpenGesture(width))
                             .allowsHitTesting(!open)
                             .accessibilityHidden(true);
        // Covers the part of the screen still visible beside the open drawer and closes it on a
        // tap or drag. The lower bound of 0 guards against a negative width when the drawer is
        // wider than the space given.
        View sliver = View(Color::clear)
                          .frame({.width = std::max(0.0, full.width - width), .maxHeight = infinity})
                          .contentShape(Rectangle())
                          .highPriorityGesture(motion.closeDragGesture(width), open)
                          .onTapGesture([motion] { motion.close(); })
                          .allowsHitTesting(open)
                          .accessibilityLabel(sliverLabel)
                          .accessibilityAddTraits(AccessibilityTrait::isButton)
                          .accessibilityHidden(!open)
                          .accessibilitySortPriority(-1);
        // The spacer takes no touches, so the middle of this top layer does not block the layers
        // below it.
        View gestureLayer = HStack({.alignment = VerticalAlignment::center, .spacing = 0},
                                   {edgeStrip, Spacer(0).allowsHitTesting(false), sliver});
        return ZStack({.alignment = Alignment::leading}, {screenLayer, drawerLayer, gestureLayer})
            .frame({.width = full.width, .height = full.height, .alignment = Alignment::leading});
    });
    return host
        .onKeyPress(Key::escape,
                    [motion] {
                        // Left unhandled while closed, so that Escape remains available to others.
                        if (!motion.isOpen.get())
                            return KeyPressResult::ignored;
                        motion.close();
                        return KeyPressResult::handled;
                    })
        .onChange(open, [motion](const bool&, const bool& now) { motion.settle(now, true); })
        .onAppear([motion] {
            // Puts the progress in place without an animation, so an open drawer does not slide in
            // when the view appears.
            withTransaction(Transaction{std::nullopt, true}, [&] { motion.progress.set(motion.isOpen.get() ? 1 : 0); });
        })
        .onChange(motion.hapticTick.get(), [](const int&, const int&) {
            tarvik::HapticSink::play(tarvik::SensoryFeedback{tarvik::SensoryFeedback::Kind::impact,
                                                             tarvik::SensoryFeedback::Weight::light, 0.85});
        });
}
