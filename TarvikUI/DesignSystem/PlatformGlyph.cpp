/*
 * Draws the mark of a target platform in a square frame of `size` by `size`, with the same colour
 * passed down to whichever view does the drawing. Android and Expo go to glyph structs of their
 * own, while the web and iOS use system symbols set at nine tenths of the size.
 */
#include "TarvikUI/DesignSystem/PlatformGlyph.hpp"

#include "TarvikUI/DesignSystem/ModelGlyph.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Path.hpp"

using namespace tarvik::views;

View TarvikPlatformGlyph::body() const
{
    switch (platform) {
    case TarvikPlatform::android: return View(TarvikAndroidGlyph{color, size});
    case TarvikPlatform::expo: return View(TarvikExpoGlyph{color, size});
    case TarvikPlatform::web:
        return SystemImage("globe")
            .font(Font::system(size * 0.9, Font::Weight::medium))
            .foregroundColor(color)
            .frame({.width = size, .height = size});
    // Leaving the switch here makes the final return serve both iOS and a value outside the four
    // cases, so every path yields a view.
    case TarvikPlatform::ios: break;
    }
    return SystemImage("apple.logo")
        .font(Font::system(size * 0.9, Font::Weight::medium))
        .foregroundColor(color)
        .frame({.width = size, .height = size});
}

View TarvikExpoGlyph::body() const
{
    return Canvas([color = color](GraphicsContext& context, Size canvas) {
               // The shorter side sets the scale. On a 16 by 16 canvas the caret runs from (2.24,
               // 12.48) up to (8, 3.52) and down to (13.76, 12.48), stroked 2.48 wide.
               const double s = std::min(canvas.width, canvas.height);
               Path caret;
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
