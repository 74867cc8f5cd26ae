#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikViews/Geometry.hpp"

// How much of a character is drawn: everything, the face without its small extras, or the figure
// alone (no face) at the smallest sizes.
#define TARVIK_ENUMERATE_PLANET_DETAIL(X) X(full) X(compact) X(minimal)
enum class TarvikPlanetDetail { TARVIK_ENUMERATE_PLANET_DETAIL(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikPlanetDetail, TARVIK_ENUMERATE_PLANET_DETAIL)

namespace TarvikPlanetDetails {

// Full from 40 points, compact from 32, minimal below.
TarvikPlanetDetail forSize(double points);
bool drawsFace(TarvikPlanetDetail detail);
bool drawsSmallExtras(TarvikPlanetDetail detail);
bool drawsBlushAndSmile(TarvikPlanetDetail detail);

} // namespace TarvikPlanetDetails

// The periodic curves that move a character, each a closed formula of the time in seconds, so a
// frame needs no stored animation state. A period (or a time less its delay) that is not a
// positive number gives the curve's value at the start of its cycle.
namespace TarvikPlanetMotion {

struct ScaleOpacity {
    double scale;
    double opacity;
};
struct OffsetOpacity {
    double offset;
    double opacity;
};
struct Spark {
    double offset;
    double scale;
    double opacity;
};

// Where in its cycle `t` falls, from 0 up to 1.
double phase(double t, double period, double delay = 0);
// A full rise and fall as x goes from 0 to 1.
double easeInOut(double x);
// The vertical offset of a bob, 0 to −5 units.
double bob(double t, double period);
// How open the eyes are: 1, down to 0.12 at 95 % of the cycle.
double blink(double t, double period);
double breathe(double t, double period);
ScaleOpacity twinkle(double t, double period);
ScaleOpacity glowDot(double t, double period, double delay);
ScaleOpacity pulseRing(double t, double period);
// Clockwise turns grow with `t`; reversed ones turn the other way.
tarvik::views::Angle rotation(double t, double period, bool reversed = false);
double dashPhase(double t, double period);
OffsetOpacity scan(double t, double period);
double checkFlash(double t, double period);
Spark sparkUp(double t, double period, double delay);

} // namespace TarvikPlanetMotion
