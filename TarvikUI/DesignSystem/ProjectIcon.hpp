#pragma once

#include "TarvikViews/View.hpp"

#include <cstdint>
#include <vector>

// A generated project icon: from an integer seed, one of twelve patterns, turned by a multiple of
// a quarter turn, in black on white or white on black.
struct ProjectIcon {
    enum class Pattern {
        concentricArcs,
        diagonalHatch,
        dotDensity,
        verticalBars,
        inscribedSquares,
        semicircle,
        checkerShift,
        wave,
        radialRays,
        intersectingCircles,
        steps,
        noiseField
    };
    struct Dot {
        double x = 0, y = 0, radius = 0, opacity = 1;
        friend bool operator==(const Dot&, const Dot&) = default;
    };

    int64_t seed = 0;
    double size = 36;

    Pattern pattern() const;
    int quarterTurns() const;
    bool inverted() const;
    // The 64 dots of the noise pattern in a canvas of w by h; they depend on the signed seed.
    std::vector<Dot> noiseDots(double w, double h) const;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

private:
    // The seed's magnitude; for the most negative seed, taken in unsigned arithmetic.
    uint64_t magnitude() const;
};
