/*
 * Draws a platform's mark in one colour at a requested size. The choice is made per platform:
 * Android and Expo are stroked and filled as paths on a canvas, while the web and iOS marks are
 * system images. The paths hold their points as fractions of the canvas side, so they scale with
 * `size`, and each branch ends in a square frame of that size.
 */
#include "TarvikUI/Composer/PlatformGlyph.hpp"

#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Path.hpp"

using namespace tarvik::views;

namespace {

// The Android robot's head: a half disc with two eyes cut out and two antennae.
View androidHead(Color color, double size)
{
    return Canvas([color](GraphicsContext& context, Size canvas) {
               const double s = canvas.width;
               Path head;
               head.moveTo({0.1 * s, 0.78 * s});
               head.addArc({0.5 * s, 0.78 * s}, 0.4 * s, Angle::degrees(180), Angle::degrees(360), false);
               head.closeSubpath();
               // The eyes lie inside the half disc, so the even-odd fill below turns them into
               // holes. They mirror each other about the middle: 0.3 to 0.39 on the left, 0.61 to
               // 0.7 on the right.
               head.addEllipse({0.3 * s, 0.56 * s, 0.09 * s, 0.09 * s});
               head.addEllipse({0.61 * s, 0.56 * s, 0.09 * s, 0.09 * s});
               context.fill(head, color, FillStyle{.eoFill = true});
               Path antennae;
               // Each antenna starts just inside the disc, about 0.394 of the side from its centre
               // against a radius of 0.4, so no gap shows where they meet.
               antennae.moveTo({0.3 * s, 0.44 * s});
               antennae.lineTo({0.2 * s, 0.26 * s});
               antennae.moveTo({0.7 * s, 0.44 * s});
               antennae.lineTo({0.8 * s, 0.26 * s});
               context.stroke(antennae, color, StrokeStyle{.lineWidth = 0.07 * s, .lineCap = LineCap::round});
           })
        .frame({.width = size, .height = size});
}

} // namespace

View TarvikPlatformGlyph::body() const
{
    switch (platform) {
    case TarvikPlatform::android: return androidHead(color, size);
    case TarvikPlatform::expo: return View(TarvikExpoGlyph{color, size});
    case TarvikPlatform::web:
        return SystemImage("globe")
            .font(Font::system(size * 0.9))
            .foregroundColor(color)
            .frame({.width = size, .height = size});
    // Leaves the switch for the Apple logo below, which also serves a value outside the enum.
    case TarvikPlatform::ios: break;
    }
    return SystemImage("apple.logo")
        .font(Font::system(size * 0.9))
        .foregroundColor(color)
        .frame({.width = size, .height = size});
}

View TarvikExpoGlyph::body() const
{
    return Canvas([color = color](GraphicsContext& context, Size canvas) {
               const double s = std::min(canvas.width, canvas.height);
               Path caret;
               // The round caps reach half the line width, 0.0775 of the side, past these ends;
               // the stroke therefore stays inside the canvas, with its left edge at 0.0625.
               caret.moveTo({0.14 * s, 0.78 * s});
               caret.lineTo({0.5 * s, 0.22 * s});
               caret.lineTo({0.86 * s, 0.78 * s});
               context.stroke(caret, color,
                              StrokeStyle{.lineWidth = 0.155 * s,
                                          .lineCap = LineCap::round,
                                          .lineJoin = LineJoin::round,
                                          .miterLimit = 10});
           })
        .frame({.width = size, .height = size})
        .accessibilityHidden();
}
