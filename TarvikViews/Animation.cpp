#include "TarvikViews/Animation.hpp"

#include <algorithm>
#include <cmath>

namespace tarvik::views {

namespace {

constexpr double pi = 3.14159265358979323846;
thread_local Transaction t_transaction;

// Cubic Bézier timing curve from (0,0) to (1,1) with control points (x1,y1), (x2,y2).
double bezier(double x, double x1, double y1, double x2, double y2)
{
    auto curve = [](double t, double a, double b) {
        return 3 * a * t * (1 - t) * (1 - t) + 3 * b * t * t * (1 - t) + t * t * t;
    };
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        double cx = curve(t, x1, x2);
        if (std::abs(cx - x) < 1e-7)
            break;
        if (cx < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return curve(t, y1, y2);
}

} // namespace

Animation Animation::linear(double duration)
{
    Animation a;
    a.m_kind = Kind::linear;
    a.m_duration = duration;
    return a;
}
Animation Animation::easeIn(double duration)
{
    Animation a = linear(duration);
    a.m_kind = Kind::easeIn;
    return a;
}
Animation Animation::easeOut(double duration)
{
    Animation a = linear(duration);
    a.m_kind = Kind::easeOut;
    return a;
}
Animation Animation::easeInOut(double duration)
{
    Animation a = linear(duration);
    a.m_kind = Kind::easeInOut;
    return a;
}

Animation Animation::spring(double response, double dampingFraction, double blendDuration)
{
    (void)blendDuration; // blending is implicit: a retargeted spring keeps its velocity
    double omega = 2 * pi / std::max(response, 1e-3);
    return interpolatingSpring(1, omega * omega, 2 * dampingFraction * omega);
}

Animation Animation::interpolatingSpring(double mass, double stiffness, double damping, double initialVelocity)
{
    Animation a;
    a.m_kind = Kind::spring;
    a.m_mass = mass;
    a.m_stiffness = stiffness;
    a.m_damping = damping;
    a.m_initialVelocity = initialVelocity;
    a.m_duration = a.singleLength();
    return a;
}

Animation Animation::repeatForever(bool autoreverses) const
{
    Animation a = *this;
    a.m_repeat = -1;
    a.m_autoreverses = autoreverses;
    return a;
}
Animation Animation::repeatCount(int count, bool autoreverses) const
{
    Animation a = *this;
    a.m_repeat = std::max(count - 1, 0);
    a.m_autoreverses = autoreverses;
    return a;
}
Animation Animation::delay(double seconds) const
{
    Animation a = *this;
    a.m_delay = seconds;
    return a;
}
Animation Animation::speed(double factor) const
{
    Animation a = *this;
    a.m_speed = factor;
    return a;
}

// The exact solution of the damped oscillator m·x'' + c·x' + k·x = 0 for the displacement from
// the target, starting at -1 (progress 0) with velocity v0.
double Animation::single(double t, double v0) const
{
    switch (m_kind) {
    case Kind::linear: return std::clamp(t / m_duration, 0.0, 1.0);
    case Kind::easeIn: return bezier(std::clamp(t / m_duration, 0.0, 1.0), 0.42, 0, 1, 1);
    case Kind::easeOut: return bezier(std::clamp(t / m_duration, 0.0, 1.0), 0, 0, 0.58, 1);
    case Kind::easeInOut: return bezier(std::clamp(t / m_duration, 0.0, 1.0), 0.42, 0, 0.58, 1);
    case Kind::spring: break;
    }
    double x0 = -1;
    double v = v0 + m_initialVelocity;
    double w0 = std::sqrt(m_stiffness / m_mass);
    double zeta = m_damping / (2 * std::sqrt(m_stiffness * m_mass));
    double x;
    if (zeta < 1 - 1e-9) {
        double wd = w0 * std::sqrt(1 - zeta * zeta);
        x = std::exp(-zeta * w0 * t) * (x0 * std::cos(wd * t) + (v + zeta * w0 * x0) / wd * std::sin(wd * t));
    } else if (zeta <= 1 + 1e-9) {
        x = std::exp(-w0 * t) * (x0 + (v + w0 * x0) * t);
    } else {
        double s = std::sqrt(zeta * zeta - 1);
        double r1 = -w0 * (zeta - s), r2 = -w0 * (zeta + s);
        double c2 = (v - r1 * x0) / (r2 - r1);
        double c1 = x0 - c2;
        x = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
    }
    return 1 + x;
}

double Animation::singleVelocity(double t, double v0) const
{
    constexpr double h = 1e-4;
    return (single(t + h, v0) - single(std::max(t - h, 0.0), v0)) / (t + h - std::max(t - h, 0.0));
}

double Animation::singleLength() const
{
    if (m_kind != Kind::spring)
        return m_duration;
    // Settled once the displacement and velocity stay below a thousandth of the move.
    double t = 0;
    double settled = 0;
    for (; t < 60 && t - settled < 1; t += 1.0 / 120) {
        bool still = std::abs(1 - single(t, 0)) < 1e-3 && std::abs(singleVelocity(t, 0)) < 1e-2;
        if (!still)
            settled = t + 1.0 / 120;
    }
    return settled;
}

double Animation::progress(double elapsed, double v0) const
{
    double t = (elapsed - m_delay) * m_speed;
    if (t <= 0)
        return 0;
    double length = m_duration;
    if (m_repeat == 0 || length <= 0)
        return single(t, v0);
    double cycle = std::floor(t / length);
    if (m_repeat > 0 && cycle > m_repeat)
        return (m_autoreverses && m_repeat % 2 == 1) ? 0 : 1;
    double local = t - cycle * length;
    bool reversed = m_autoreverses && (static_cast<long long>(cycle) % 2 == 1);
    double p = single(local, cycle == 0 ? v0 : 0);
    return reversed ? 1 - p : p;
}

double Animation::velocity(double elapsed, double v0) const
{
    constexpr double h = 1e-4;
    return (progress(elapsed + h, v0) - progress(elapsed, v0)) / h;
}

bool Animation::isFinished(double elapsed, double v0) const
{
    if (m_repeat < 0)
        return false;
    double t = (elapsed - m_delay) * m_speed;
    double length = m_duration;
    if (m_kind == Kind::spring && v0 != 0 && m_repeat == 0) {
        return t > length && std::abs(1 - single(t, v0)) < 1e-3 && std::abs(singleVelocity(t, v0)) < 1e-2;
    }
    return t >= length * (m_repeat + 1);
}

void withAnimation(const std::optional<Animation>& animation, const std::function<void()>& body)
{
    withTransaction(Transaction{animation, false}, body);
}

void withTransaction(const Transaction& transaction, const std::function<void()>& body)
{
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
    return t_transaction;
}

} // namespace tarvik::views
