#pragma once

#include <functional>
#include <optional>

namespace tarvik::views {

// How a change moves from its old value to its new one over time. Evaluated against the host's
// frame clock as the progress of a move from 0 to 1 (springs may overshoot 1).
class Animation {
public:
    enum class Kind { linear, easeIn, easeOut, easeInOut, spring };

    static Animation linear(double duration = 0.35);
    static Animation easeIn(double duration = 0.35);
    static Animation easeOut(double duration = 0.35);
    static Animation easeInOut(double duration = 0.35);
    // A spring by its perceptual response (seconds per oscillation) and damping fraction.
    static Animation spring(double response = 0.55, double dampingFraction = 0.825, double blendDuration = 0);
    // A spring by its physical parameters.
    static Animation interpolatingSpring(double mass, double stiffness, double damping, double initialVelocity = 0);
    static Animation defaultAnimation() { return spring(0.55, 1.0); }

    Animation repeatForever(bool autoreverses = true) const;
    Animation repeatCount(int count, bool autoreverses = true) const;
    Animation delay(double seconds) const;
    Animation speed(double factor) const;

    Kind kind() const { return m_kind; }
    double duration() const { return m_duration; }
    bool repeatsForever() const { return m_repeat < 0; }
    // Seconds from the start until the move is logically complete (delay and repeats included).
    double logicalDuration() const;

    // Progress of a unit move `elapsed` seconds after it started, with an initial velocity in
    // units of the move per second (kept when a running spring is retargeted).
    double progress(double elapsed, double initialVelocity = 0) const;
    double velocity(double elapsed, double initialVelocity = 0) const;
    bool isFinished(double elapsed, double initialVelocity = 0) const;

    friend bool operator==(const Animation&, const Animation&) = default;

private:
    double single(double time, double v0) const;
    double singleVelocity(double time, double v0) const;
    double singleLength() const;

    Kind m_kind = Kind::easeInOut;
    double m_duration = 0.35;
    double m_mass = 1;
    double m_stiffness = 0;
    double m_damping = 0;
    double m_initialVelocity = 0;
    double m_delay = 0;
    double m_speed = 1;
    int m_repeat = 0; // extra repetitions; -1 forever
    bool m_autoreverses = false;
};

// The animation context of a state change.
struct Transaction {
    std::optional<Animation> animation;
    bool disablesAnimations = false;
};

// Runs `body` so that the state changes it makes animate with `animation`.
void withAnimation(const std::optional<Animation>& animation, const std::function<void()>& body);
// The same, then `completion` on the main thread once the animation is logically complete on the
// host's frame clock; a forever-repeating animation never completes.
void withAnimation(const std::optional<Animation>& animation, const std::function<void()>& body,
                   std::function<void()> completion);
void withTransaction(const Transaction& transaction, const std::function<void()>& body);
// The transaction of the change being made right now (empty outside withAnimation).
const Transaction& currentTransaction();

} // namespace tarvik::views
