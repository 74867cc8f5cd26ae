#pragma once

#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>

// The slide-over host of the phone-style screens: the screen fills the space, and a drawer slides
// in over it from the leading edge with an edge drag or the shared open flag; a drag, a tap on the
// strip of screen left visible, Escape or the accessibility escape gesture close it. It knows
// nothing of the two views; the owner learns of an open or a close only through the flag.
struct TarvikDrawer {
    tarvik::views::Binding<bool> isOpen;
    tarvik::views::View screen;
    tarvik::views::View drawer;

    // Each builder runs once, here.
    TarvikDrawer(tarvik::views::Binding<bool> isOpen, const std::function<tarvik::views::View()>& screen,
                 const std::function<tarvik::views::View()>& drawer)
        : isOpen(std::move(isOpen)), screen(screen()), drawer(drawer())
    {}

    // The drawer's share of the width it is given.
    static constexpr double widthFraction = 0.86;
    // The width of the leading strip a drag opens the drawer from.
    static constexpr double edgeWidth = 28;

    static double drawerWidth(double available) { return widthFraction * available; }
    // The screen lags the drawer in between: progress × (0.9 + 0.1 × progress); as is under reduce motion.
    static double easedProgress(double progress, bool reduceMotion);
    // Only an overshoot past open is damped (to 15 %); nothing goes below closed. Clamped to 0…1
    // under reduce motion.
    static double rubberBanded(double x, bool reduceMotion);
    // A drag's projection: where a flick would end, ahead of where it is, times four.
    static double projection(double predictedEndX, double currentX) { return (predictedEndX - currentX) * 4; }
    // Whether an edge drag ends open: a flick decides, else the way it travelled (translation / width).
    static bool edgeDragOpens(double projection, double ratio);
    // Whether a close drag ends open, from its projection and the ratio it travelled.
    static bool closeDragOpens(double projection, double ratio);
    // The threshold a drag crosses, with hysteresis: crossing 0.4 going up or 0.3 going down ticks
    // once. Answers the new flag and whether it ticked.
    struct Threshold {
        bool crossed = false;
        bool ticks = false;
        friend bool operator==(const Threshold&, const Threshold&) = default;
    };
    static Threshold trackSwipeThreshold(bool crossed, double progress);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
