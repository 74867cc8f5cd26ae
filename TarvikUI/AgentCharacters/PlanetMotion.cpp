/*
 * Turns a size into a level of detail, and a time into the positions, scales and opacities of a
 * moving figure. The curves first reduce the time to a cycle position with phase, then shape it
 * with a cosine wave or straight ramps. Nothing is stored between calls, so the same time gives
 * the same frame and frames may be computed in any order.
 */
#include "TarvikUI/AgentCharacters/PlanetMotion.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TarvikPlanetDetails {

TarvikPlanetDetail forSize(double points)
{
    // Both limits are inclusive: 40 is full, 39.9 is compact and 31.9 is minimal. Not-a-number
    // fails both comparisons and ends as minimal.
    if (points >= 40)
        return TarvikPlanetDetail::full;
    return points >= 32 ? TarvikPlanetDetail::compact : TarvikPlanetDetail::minimal;
}

bool drawsFace(TarvikPlanetDetail detail)
{
    return detail != TarvikPlanetDetail::minimal;
}

bool drawsSmallExtras(TarvikPlanetDetail detail)
{
    return detail == TarvikPlanetDetail::full;
}

bool drawsBlushAndSmile(TarvikPlanetDetail detail)
{
    return drawsSmallExtras(detail);
}

} // namespace TarvikPlanetDetails

namespace TarvikPlanetMotion {

namespace {

// The smooth wave of a cycle position: 0 at the start, 1 half way, 0 again at the end.
double wave(double p)
{
    return (1 - std::cos(2 * std::numbers::pi * p)) / 2;
}

} // namespace

double phase(double t, double period, double delay)
{
    const double elapsed = t - delay;
    // Written as negated comparisons so that not-a-number takes this branch too.
    if (!(period > 0) || !(elapsed > 0) || !std::isfinite(period) || !std::isfinite(elapsed))
        return 0;
    // With t 8, period 3 and delay 1, elapsed is 7, the remainder 1 and the phase one third.
    return std::fmod(elapsed, period) / period;
}

double easeInOut(double x)
{
    return wave(x);
}

double bob(double t, double period)
{
    return -5 * wave(phase(t, period));
}

double blink(double t, double period)
{
    const double p = phase(t, period);
    if (p <= 0.91)
        return 1;
    // The lid is lowest at 0.95 and opens in a straight line: 0.9725 gives 0.56, and from 0.995
    // the cap holds it at 1.
    return 0.12 + 0.88 * std::min(std::abs(p - 0.95) / 0.045, 1.0);
}

double breathe(double t, double period)
{
    return 0.9 - 0.55 * wave(phase(t, period));
}

ScaleOpacity twinkle(double t, double period)
{
    const double w = wave(phase(t, period));
    return {0.8 + 0.35 * w, 0.25 + 0.75 * w};
}

ScaleOpacity glowDot(double t, double period, double delay)
{
    const double w = wave(phase(t, period, delay));
    return {0.9 + 0.28 * w, 0.3 + 0.7 * w};
}

ScaleOpacity pulseRing(double t, double period)
{
    const double p = phase(t, period);
    if (p >= 0.7)
        return {1.16, 0};
    // Stretches the first 70 % of the cycle to 0–1. Growth ends at 1.16, the scale returned for
    // the invisible rest, so the size does not jump there.
    const double q = p / 0.7;
    return {0.84 + 0.32 * q, 0.5 * (1 - q)};
}

tarvik::views::Angle rotation(double t, double period, bool reversed)
{
    const double degrees = 360 * phase(t, period);
    return tarvik::views::Angle::degrees(reversed ? -degrees : degrees);
}

double dashPhase(double t, double period)
{
    // The wrap from −48 to 0 is seamless only if the dash pattern's length divides 48.
    return -48 * phase(t, period);
}

OffsetOpacity scan(double t, double period)
{
    const double p = phase(t, period);
    // Half a cosine turn runs from −34 through 0 to 34. The fades at both ends hide the jump back.
    const double offset = -34 + 34 * (1 - std::cos(std::numbers::pi * p));
    double opacity = 1;
    if (p < 0.12)
        opacity = p / 0.12;
    else if (p >= 0.88)
        opacity = (1 - p) / 0.12;
    return {offset, std::max(opacity, 0.0)};
}

double checkFlash(double t, double period)
{
    const double p = phase(t, period);
    if (p <= 0.7)
        return 0;
    if (p < 0.8)
        return (p - 0.7) / 0.1;
    return std::max(1 - (p - 0.8) / 0.2, 0.0);
}

Spark sparkUp(double t, double period, double delay)
{
    const double p = phase(t, period, delay);
    // Opacity peaks at a quarter of the cycle. While the delay runs the phase is 0, so a waiting
    // spark is invisible.
    const double opacity = p < 0.25 ? 4 * p : 1 - (p - 0.25) / 0.75;
    return {4 - 30 * p, 0.5 + 0.5 * p, std::max(opacity, 0.0)};
}

} // namespace TarvikPlanetMotion
