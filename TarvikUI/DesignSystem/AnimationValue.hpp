/*
 * Describes an animation as plain data that can be copied and compared. The factory functions fill
 * one of the three base forms and leave the repeat mode at once; repeatForever then derives a
 * repeating value from an existing one. Nothing here runs an animation.
 */
#pragma once

#include <variant>

namespace tarvik {

// An animation kept as a value: a spring, an interpolating spring or a timing curve, optionally
// repeated forever (with or without reversing at each end).
struct AnimationValue {
    struct Spring {
        double response = 0.55;
        double dampingFraction = 0.825;
        double blendDuration = 0;
        friend bool operator==(const Spring&, const Spring&) = default;
    };
    struct InterpolatingSpring {
        // Read as a damped oscillator, these defaults give a damping ratio of 15 / (2 *
        // sqrt(170)), about 0.58. Being below 1, it overshoots before it settles.
        double mass = 1;
        double stiffness = 170;
        double damping = 15;
        double initialVelocity = 0;
        friend bool operator==(const InterpolatingSpring&, const InterpolatingSpring&) = default;
    };
    struct Curve {
        enum class Kind { linear, easeIn, easeOut, easeInOut };
        Kind kind = Kind::easeInOut;
        double duration = 0.35;
        friend bool operator==(const Curve&, const Curve&) = default;
    };
    enum class Repeat { once, forever, foreverReversing };

    // Holds exactly one form. Spring comes first, so a default-constructed value is a spring with
    // its default numbers.
    std::variant<Spring, InterpolatingSpring, Curve> base;
    Repeat repeat = Repeat::once;

    static AnimationValue spring(double response, double dampingFraction, double blendDuration = 0) {
        return {Spring{response, dampingFraction, blendDuration}};
    }
    static AnimationValue interpolatingSpring(double mass, double stiffness, double damping,
                                              double initialVelocity = 0) {
        return {InterpolatingSpring{mass, stiffness, damping, initialVelocity}};
    }
    static AnimationValue linear(double duration) { return {Curve{Curve::Kind::linear, duration}}; }
    static AnimationValue easeOut(double duration) { return {Curve{Curve::Kind::easeOut, duration}}; }
    static AnimationValue easeInOut(double duration) { return {Curve{Curve::Kind::easeInOut, duration}}; }

    // Returns a new value and leaves this one unchanged. An earlier repeat mode is replaced, not
    // combined.
    AnimationValue repeatForever(bool autoreverses) const {
        return {base, autoreverses ? Repeat::foreverReversing : Repeat::forever};
    }

    // Values of different forms are unequal even if their numbers agree, and the repeat mode
    // counts as well.
    friend bool operator==(const AnimationValue&, const AnimationValue&) = default;
};

} // namespace tarvik
