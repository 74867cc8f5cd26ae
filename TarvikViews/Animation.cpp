/*
 * Computes how far an animation has moved at a given time and carries the current animation to
 * code that runs inside a transaction. The factories set a timing curve or a spring, and the
 * modifiers return changed copies. `progress` turns elapsed time into a position within one play,
 * `single` evaluates that play, and `velocity` and `isFinished` build on the two. `withAnimation`
 * puts its animation in a per-thread transaction for the length of the body, and can schedule a
 * completion after it.
 */
#include "TarvikViews/Animation.hpp"

#include "TarvikViews/Internal/Graph/Graph.hpp"

#include <algorithm>
#include <cmath>

namespace tarvik::views {

namespace {

constexpr double pi = 3.14159265358979323846;
// One per thread, so a transaction opened on one thread is not seen by code running on another.
thread_local Transaction t_transaction;

// Cubic Bézier timing curve from (0,0) to (1,1) with control points (x1,y1), (x2,y2).
double bezier(double x, double x1, double y1, double x2, double y2)
{
    // One coordinate of the curve; the end points 0 and 1 are built into the formula, so only the
    // two control values are passed.
    auto curve = [](double along, double firstControl, double secondControl) {
        return 3 * firstControl * along * (1 - along) * (1 - along) + 3 * secondControl * along * along * (1 - along) +
               along * along * along;
    };
    // Finds by bisection the parameter whose x matches, then returns its y. This needs x to rise
    // along the curve, which holds for control x values from 0 to 1. For ease-in-out at x = 0.5
    // the first guess already gives 0.5, so the loop stops at once and y is 0.5.
    double lo = 0, hi = 1, along = x;
    for (int i = 0; i < 40; ++i) {
        double cx = curve(along, x1, x2);
        if (std::abs(cx - x) < 1e-7)
            break;
        if (cx < x)
            lo = along;
        else
            hi = along;
        along = (lo + hi) / 2;
    }
    return curve(along, y1, y2);
}

} // namespace

Animation Animation::linear(double duration)
{
    Animation animation;
    animation.m_kind = Kind::linear;
    animation.m_duration = duration;
    return animation;
}
Animation Animation::easeIn(double duration)
{
    Animation animation = linear(duration);
    animation.m_kind = Kind::easeIn;
    return animation;
}
Animation Animation::easeOut(double duration)
{
    Animation animation = linear(duration);
    animation.m_kind = Kind::easeOut;
    return animation;
}
Animation Animation::easeInOut(double duration)
{
    Animation animation = linear(duration);
    animation.m_kind = Kind::easeInOut;
    return animation;
}

Animation Animation::spring(double response, double dampingFraction, double blendDuration)
{
    (void)blendDuration; // blending is implicit: a retargeted spring keeps its velocity
    // Converts to stiffness and damping for a mass of 1. A response of 0.5 with damping fraction
    // 0.8 gives omega of about 12.57, stiffness 157.9 and damping 20.1. The lower bound keeps a
    // zero response from dividing by zero.
    double omega = 2 * pi / std::max(response, 1e-3);
    return interpolatingSpring(1, omega * omega, 2 * dampingFraction * omega);
}

Animation Animation::interpolatingSpring(double mass, double stiffness, double damping, double initialVelocity)
{
    Animation animation;
    animation.m_kind = Kind::spring;
    animation.m_mass = mass;
    animation.m_stiffness = stiffness;
    animation.m_damping = damping;
    animation.m_initialVelocity = initialVelocity;
    // Has to come last, because `singleLength` samples the spring with the parameters set above.
    animation.m_duration = animation.singleLength();
    return animation;
}

Animation Animation::repeatForever(bool autoreverses) const
{
    Animation animation = *this;
    // A negative count marks endless repetition; `isFinished` and `progress` test for the sign.
    animation.m_repeat = -1;
    animation.m_autoreverses = autoreverses;
    return animation;
}
Animation Animation::repeatCount(int count, bool autoreverses) const
{
    Animation animation = *this;
    // Stores the plays after the first: a count of 3 becomes 2, while 1, 0 or a negative count
    // becomes 0, a single play.
    animation.m_repeat = std::max(count - 1, 0);
    animation.m_autoreverses = autoreverses;
    return animation;
}
Animation Animation::delay(double seconds) const
{
    Animation animation = *this;
    // Replaces an earlier delay and does not add to it.
    animation.m_delay = seconds;
    return animation;
}
Animation Animation::speed(double factor) const
{
    Animation animation = *this;
    animation.m_speed = factor;
    return animation;
}

// The exact solution of the damped oscillator m·x'' + c·x' + k·x = 0 for the displacement from
// the target, starting at -1 (progress 0) with velocity v0.
double Animation::single(double time, double v0) const
{
    switch (m_kind) {
    case Kind::linear: return std::clamp(time / m_duration, 0.0, 1.0);
    case Kind::easeIn: return bezier(std::clamp(time / m_duration, 0.0, 1.0), 0.42, 0, 1, 1);
    case Kind::easeOut: return bezier(std::clamp(time / m_duration, 0.0, 1.0), 0, 0, 0.58, 1);
    case Kind::easeInOut: return bezier(std::clamp(time / m_duration, 0.0, 1.0), 0.42, 0, 0.58, 1);
    case Kind::spring: break;
    }
    double x0 = -1;
    double startVelocity = v0 + m_initialVelocity;
    double w0 = std::sqrt(m_stiffness / m_mass);
    double zeta = m_damping / (2 * std::sqrt(m_stiffness * m_mass));
    double x;
    // The three cases are underdamped, critical and overdamped. The narrow band around 1 keeps the
    // first and last formulas from dividing by a frequency or root difference close to zero.
    if (zeta < 1 - 1e-9) {
        double wd = w0 * std::sqrt(1 - zeta * zeta);
        x = std::exp(-zeta * w0 * time) *
            (x0 * std::cos(wd * time) + (startVelocity + zeta * w0 * x0) / wd * std::sin(wd * time));
    } else if (zeta <= 1 + 1e-9) {
        x = std::exp(-w0 * time) * (x0 + (startVelocity + w0 * x0) * time);
    } else {
        double spread = std::sqrt(zeta * zeta - 1);
        double r1 = -w0 * (zeta - spread), r2 = -w0 * (zeta + spread);
        // The two constants satisfy the start conditions: c1 + c2 is the starting displacement,
        // and c1·r1 + c2·r2 the starting velocity.
        double c2 = (startVelocity - r1 * x0) / (r2 - r1);
        double c1 = x0 - c2;
        x = c1 * std::exp(r1 * time) + c2 * std::exp(r2 * time);
    }
    // Displacement -1 becomes progress 0 and displacement 0 becomes 1; an overshooting spring goes
    // above 1.
    return 1 + x;
}

double Animation::singleVelocity(double time, double v0) const
{
    // A difference over both sides of `time`. Near zero the lower sample is held at 0, and the
    // divisor shrinks with it.
    constexpr double step = 1e-4;
    return (single(time + step, v0) - single(std::max(time - step, 0.0), v0)) /
           (time + step - std::max(time - step, 0.0));
}

double Animation::singleLength() const
{
    if (m_kind != Kind::spring)
        return m_duration;
    // Settled once the displacement and velocity stay below a thousandth of the move.
    double time = 0;
    double settled = 0;
    // Samples 120 times a second and moves `settled` past each sample still in motion. A full
    // second of stillness ends the search, so a brief pause does not count as rest; 60 seconds is
    // the limit. Stillness means a displacement under 0.001 and a speed under 0.01.
    for (; time < 60 && time - settled < 1; time += 1.0 / 120) {
        bool still = std::abs(1 - single(time, 0)) < 1e-3 && std::abs(singleVelocity(time, 0)) < 1e-2;
        if (!still)
            settled = time + 1.0 / 120;
    }
    return settled;
}

double Animation::progress(double elapsed, double v0) const
{
    // The delay is taken off before scaling, so speed does not shorten it: delay 1, speed 2 and
    // elapsed 1.5 give time 1.
    double time = (elapsed - m_delay) * m_speed;
    if (time <= 0)
        return 0;
    double length = m_duration;
    // A single play skips the cycle arithmetic, which would divide by a zero length, and lets a
    // spring run on beyond its measured length.
    if (m_repeat == 0 || length <= 0)
        return single(time, v0);
    double cycle = std::floor(time / length);
    // Past the last play the value rests where that play ended. With autoreverse and two plays,
    // `m_repeat` is 1 and the second runs backwards, so the end is 0.
    if (m_repeat > 0 && cycle > m_repeat)
        return (m_autoreverses && m_repeat % 2 == 1) ? 0 : 1;
    double local = time - cycle * length;
    bool reversed = m_autoreverses && (static_cast<long long>(cycle) % 2 == 1);
    // The inherited velocity belongs to the first cycle alone. With length 2, time 3 falls in
    // cycle 1 at local time 1, which autoreverse mirrors.
    double cycleProgress = single(local, cycle == 0 ? v0 : 0);
    return reversed ? 1 - cycleProgress : cycleProgress;
}

double Animation::velocity(double elapsed, double v0) const
{
    constexpr double step = 1e-4;
    return (progress(elapsed + step, v0) - progress(elapsed, v0)) / step;
}

bool Animation::isFinished(double elapsed, double v0) const
{
    if (m_repeat < 0)
        return false;
    double time = (elapsed - m_delay) * m_speed;
    double length = m_duration;
    // The stored duration was measured without an inherited velocity, so a spring that starts with
    // one must also be seen to have settled.
    if (m_kind == Kind::spring && v0 != 0 && m_repeat == 0) {
        return time > length && std::abs(1 - single(time, v0)) < 1e-3 && std::abs(singleVelocity(time, v0)) < 1e-2;
    }
    return time >= length * (m_repeat + 1);
}

void withAnimation(const std::optional<Animation>& animation, const std::function<void()>& body)
{
    withTransaction(Transaction{animation, false}, body);
}

void withAnimation(const std::optional<Animation>& animation, const std::function<void()>& body,
                   std::function<void()> completion)
{
    withAnimation(animation, body);
    if (!completion)
        return;
    // Logically complete: when the move reaches its target on the frame clock (a spring when it
    // has settled within a thousandth). Without an animation that is at once, on the next turn.
    double seconds = 0;
    if (animation) {
        // An endless animation has no end to report, so its completion is dropped without being
        // called.
        if (animation->repeatsForever())
            return;
        seconds = animation->logicalDuration();
    }
    // With no current graph there is no clock to wait on, and the completion runs here at once,
    // whatever the duration.
    if (auto* graph = detail::currentGraph())
        graph->schedule(seconds, std::move(completion));
    else
        completion();
}

double Animation::logicalDuration() const
{
    // Delay 1, duration 0.5, three plays and speed 2 give 1 + 1.5 / 2 = 1.75 seconds. Endless
    // repetition would make the product 0, so callers test for it first.
    return m_delay + m_duration * (m_repeat + 1) / m_speed;
}

void withTransaction(const Transaction& transaction, const std::function<void()>& body)
{
    // The saved copy lets transactions nest: the outer one returns when the inner body ends, and
    // also when it throws.
    Transaction saved = t_transaction;
    t_transaction = transaction;
    try {
        body();
    } catch (...) {
        t_transaction = saved;
        throw;
    }
    t_transaction = saved;
}

const Transaction& currentTransaction()
{
    // Refers to the thread's live slot, which changes as transactions open and close; copy the
    // value to keep it.
    return t_transaction;
}

} // namespace tarvik::views
