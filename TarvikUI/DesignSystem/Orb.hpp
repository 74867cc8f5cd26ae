#pragma once

#include "TarvikUI/DesignSystem/OrbState.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/Forward.hpp"
#include "TarvikViews/View.hpp"

// The orb mascot: a ringed planet with one eye, arms and legs, drawn in one ink colour and moved
// by a loop that depends on its state.
struct TarvikOrb {
    // Scale, tilt (degrees) and drift (points) of one end of the orb's loop.
    struct Pose {
        double scale = 1;
        double rotation = 0;
        double offsetX = 0;
        double offsetY = 0;
        friend bool operator==(const Pose&, const Pose&) = default;
    };

    static constexpr tarvik::views::Color ink{26 / 255.0, 26 / 255.0, 29 / 255.0, 1};
    static constexpr double designSide = 120; // the figure is drawn in a 120-point square

    TarvikOrbState state = TarvikOrbState::idle;
    double size = 120;

    // The state for the application's condition: the first rule that holds decides.
    static TarvikOrbState chooseState(bool failed, bool needsAnswer, bool hasDiff, bool working, bool thinking,
                                      bool typing, bool finished, bool idleAgents);

    static Pose restPose(TarvikOrbState state);
    // The active end of the loop; `damped` (reduced motion) scales the amplitudes by 0.18, except
    // the dizzy spin and the peek tilt.
    static Pose activePose(TarvikOrbState state, bool damped);
    // The loop's animation: the state's base animation repeated forever, reversing at each end
    // except for the dizzy spin.
    static tarvik::views::Animation loop(TarvikOrbState state);

    // The figure in its 120-point design square; it does not depend on the state.
    static void draw(tarvik::views::GraphicsContext& context);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
