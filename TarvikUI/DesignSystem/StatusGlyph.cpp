/*
 * Turns a step's state into a drawn mark and, with a label, into a capsule chip that embeds the
 * same mark. The glyph picks one drawing per state, then fixes it to a square of the given size,
 * so a change of state does not move its neighbours. The only stored state is the in-progress
 * arc's flag: it starts false and is set when the glyph appears, and that change sets the rotation
 * going.
 */
#include "TarvikUI/DesignSystem/StatusGlyph.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <numbers>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using GlyphState = TarvikStatusState;

namespace {

// Points are fractions of the canvas, so the tick scales with it. The stroke has a floor of 2
// points, which applies at size 15 because 0.13 * 15 is 1.95.
View tick(Color ink)
{
    return Canvas([ink](GraphicsContext& g, Size s) {
        Path path;
        path.moveTo({0.18 * s.width, 0.55 * s.height});
        path.lineTo({0.42 * s.width, 0.76 * s.height});
        path.lineTo({0.82 * s.width, 0.24 * s.height});
        g.stroke(path, ink, StrokeStyle{std::max(0.13 * s.width, 2.0), LineCap::round, LineJoin::round, 10});
    });
}

View hatchedDisc(Color ink)
{
    return Canvas([ink](GraphicsContext& g, Size s) {
        g.clip(Path::ellipse({0, 0, s.width, s.height}));
        // Stripes at 45 degrees, 4 points apart across, whatever the size.
        const double d = 2.5 * s.width;
        Path path;
        // Along each stripe x + y is constant, and a horizontal step of 4 times the square root of
        // 2 leaves 4 points between stripes. At size 15, d is 37.5, so the sums run from 0 to
        // about 74, well past the 30 at the square's far corner; the clip cuts off the rest.
        for (double x = -d; x < d; x += 5.6568) {
            path.moveTo({x, d});
            path.lineTo({x + d, 0});
        }
        g.stroke(path, ink, StrokeStyle{1.5, LineCap::butt, LineJoin::miter, 10});
    });
}

View cross(Color disc, Color ink)
{
    return ZStack(
        {Circle().fill(disc), Canvas([ink](GraphicsContext& g, Size s) {
             const double e = 0.32 * s.width;
             Path path;
             path.moveTo({e, e});
             path.lineTo({s.width - e, s.height - e});
             path.moveTo({s.width - e, e});
             path.lineTo({e, s.height - e});
             g.stroke(path, ink, StrokeStyle{std::max(0.11 * s.width, 1.5), LineCap::round, LineJoin::miter, 10});
         })});
}

} // namespace

View TarvikStatusGlyph::body(ViewContext& ctx) const
{
    Binding<bool> spinning = ctx.state<bool>("spinning", false);
    const Color primary = themed(ctx, Colors::textPrimary());
    View mark = View(Color::clear);
    switch (state) {
    case GlyphState::success: mark = tick(primary); break;
    case GlyphState::inProgress: {
        const double line = std::max(0.12 * size, 2.0);
        // The first drawing has the arc at angle 0. Once the flag is set the angle becomes a full
        // turn, which looks the same as 0, so repeating without reversing shows no jump.
        const bool turning = spinning.get();
        const std::optional<Animation> turn = turning ? Animation::linear(1.1).repeatForever(false)
                                                      : Animation::defaultAnimation();
        mark = ZStack({Circle().strokeBorder(primary.opacity(0.22), StrokeStyle{line}),
                       Circle()
                           .trim(0, 0.22)
                           .stroke(primary, StrokeStyle{line, LineCap::round, LineJoin::miter, 10})
                           .rotationEffect(Angle::fromRadians(turning ? 2 * std::numbers::pi : 0))
                           .animation(turn, turning)});
        break;
    }
    case GlyphState::warning: mark = hatchedDisc(primary); break;
    case GlyphState::error: mark = cross(themed(ctx, Colors::inverse()), themed(ctx, Colors::textInverse())); break;
    case GlyphState::disabled: break;
    }
    // Only a glyph that comes on screen in progress, with motion allowed, ever turns.
    const bool startsTurning = state == GlyphState::inProgress && !ctx.env<ReduceMotionKey>();
    return mark.frame({.width = size, .height = size}).onAppear([spinning, startsTurning] {
        if (startsTurning)
            spinning.set(true);
    });
}

View TarvikStatusChip::body(ViewContext& ctx) const
{
    std::vector<View> parts;
    // A disabled chip leaves the glyph out, so there is neither an empty square nor a 6-point gap
    // before the label.
    if (state != GlyphState::disabled)
        parts.push_back(TarvikStatusGlyph{state, 15});
    parts.push_back(Text(label).font(TarvikTokens::Typography::chip()));
    const auto& foreground = state == GlyphState::error      ? Colors::textInverse()
                             : state == GlyphState::disabled ? Colors::textTertiary()
                                                             : Colors::textPrimary();
    return HStack({.spacing = 6}, std::move(parts))
        .foregroundStyle(themed(ctx, foreground))
        .padding(Edge::horizontal, 12)
        .frame({.height = 36})
        .background(
            Capsule().fill(themed(ctx, state == GlyphState::error ? Colors::inverse() : Colors::fillOnCanvas())));
}
