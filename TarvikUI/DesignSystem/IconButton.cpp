/*
 * Draws the round icon button and the two glyphs made for it. The button's body resolves the ink
 * first, picks a glyph, wraps it in a button and then adds the circle and focus ring from the
 * inside out. The glyphs are plain vector paths, so they take any size and colour.
 */
#include "TarvikUI/DesignSystem/IconButton.hpp"

#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;

Shape TarvikMenuGlyph()
{
    return CustomShape([](Rect r) {
        Path path;
        // Each moveTo starts a new subpath, which keeps the three strokes unconnected.
        for (double y : {r.minY(), r.midY(), r.maxY()}) {
            path.moveTo({r.minX(), y});
            path.lineTo({r.maxX(), y});
        }
        return path;
    });
}

View TarvikNewChatGlyph::body() const
{
    // Copied so that the drawing closure does not depend on this struct staying alive.
    const Color ink = color;
    return Canvas([ink](GraphicsContext& g, Size canvas) {
               // All coordinates are fractions of the shorter side, so the drawing scales as a
               // whole.
               const double s = std::min(canvas.width, canvas.height);
               const StrokeStyle style{0.065 * s, LineCap::round, LineJoin::round, 10};
               const Point centre{0.52 * s, 0.44 * s};
               const double rx = 0.36 * s, ry = 0.33 * s;
               std::vector<Point> points;
               for (int n = 0; n <= 10; ++n) {
                   // Eleven points evenly spaced round an ellipse; the quarter turn taken off puts
                   // point 0 at the top, at (0.52 s, 0.11 s).
                   const double a = n / 11.0 * 2 * std::numbers::pi - std::numbers::pi / 2;
                   points.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
               }
               Path bubble;
               bubble.moveTo(points[0]);
               for (int i = 0; i <= 10; ++i) {
                   // The remainder joins point 10 back to point 0, so eleven points give eleven
                   // edges.
                   const Point to = points[(i + 1) % 11];
                   // The edge from point 6 to point 7, at about 106 and 139 degrees, lies at the
                   // lower left; it becomes the bubble's tail, two straight lines through (0.1 s,
                   // 0.9 s).
                   if (i == 6) {
                       bubble.lineTo({0.1 * s, 0.9 * s});
                       bubble.lineTo(to);
                       continue;
                   }
                   const Point from = points[i];
                   const Point mid{(from.x + to.x) / 2, (from.y + to.y) / 2};
                   const double dx = mid.x - centre.x, dy = mid.y - centre.y;
                   // The lower bound prevents a division by zero when the canvas has no size.
                   const double length = std::max(std::hypot(dx, dy), 0.0001);
                   // The control point sits 0.075 s outside the edge's middle, directly away from
                   // the centre; a quadratic curve reaches half of that, so each edge bulges by
                   // about 0.0375 s.
                   bubble.quadTo(to, {mid.x + dx / length * 0.075 * s, mid.y + dy / length * 0.075 * s});
               }
               bubble.closeSubpath();
               g.stroke(bubble, ink, style);
               Path plus;
               plus.moveTo({0.5 * s, 0.3 * s});
               plus.lineTo({0.5 * s, 0.58 * s});
               plus.moveTo({0.36 * s, 0.44 * s});
               plus.lineTo({0.64 * s, 0.44 * s});
               g.stroke(plus, ink, style);
           })
        .frame({.width = size, .height = size})
        .accessibilityHidden();
}

View TarvikIconButton::body(ViewContext& ctx) const
{
    // Kept as view state because the focus modifier below writes it and the ring reads it.
    Binding<bool> focused = ctx.state<bool>("focused", false);
    // Disabled is tested first, so a disabled inverse button also takes the tertiary ink.
    const Color ink = themed(ctx, !isEnabled                                ? Colors::textTertiary()
                                  : style == TarvikIconButtonStyle::inverse ? Colors::textInverse()
                                                                            : Colors::textPrimary());
    View glyphView = EmptyView();
    switch (glyph.kind) {
    case TarvikIconGlyph::Kind::system:
        glyphView = SystemImage(glyph.symbol).font(Font::system(19)).foregroundStyle(ink);
        break;
    case TarvikIconGlyph::Kind::menu:
        glyphView = TarvikMenuGlyph()
                        .stroke(ink, StrokeStyle{1.6, LineCap::round, LineJoin::miter, 10})
                        .frame({.width = 16, .height = 12});
        break;
    case TarvikIconGlyph::Kind::stop:
        glyphView = RoundedRectangle(3).fill(ink).frame({.width = 13, .height = 13});
        break;
    case TarvikIconGlyph::Kind::newChat: glyphView = TarvikNewChatGlyph{ink, 19}; break;
    }

    // Glyphs differ in size, from 13 to 19 points, but share this frame, so every button has the
    // same size and press area.
    View button = Button(action, glyphView.frame({.width = 38, .height = 38}).contentShape(Rectangle()));
    // An empty label is not set, which leaves naming to the caller.
    if (!accessibilityLabel.empty())
        button = button.accessibilityLabel(accessibilityLabel);
    button = button.buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press});
    // overContent is passed on to the glass, which draws the same either way.
    button = style == TarvikIconButtonStyle::inverse
                 ? button.background(Circle().fill(themed(ctx, Colors::inverse())))
                 : tarvikGlass(button, TarvikGlassStyle::regularInteractive, Circle());
    // The ring is 46 points across and its 2-point stroke lies inside that, leaving 2 points
    // between it and the 38-point frame. It takes no touches.
    View ring = focused.get() ? Circle()
                                    .strokeBorder(themed(ctx, Colors::textPrimary()), 2)
                                    .frame({.width = 46, .height = 46})
                                    .allowsHitTesting(false)
                              : EmptyView();
    // The ring is an overlay, so gaining focus does not change the button's layout.
    return button.disabled(!isEnabled).focusable().focused(focused).overlay(ring);
}
