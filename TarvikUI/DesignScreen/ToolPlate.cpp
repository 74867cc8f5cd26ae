/*
 * Draws a tool's plate in three layers: a fill, a faint texture and the tool's symbol on top. The
 * seed alone picks the texture's pattern, and the canvas builds the path anew for the size it is
 * given, so the same seed and size give the same drawing.
 */
#include "TarvikUI/DesignScreen/ToolPlate.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Stacks.hpp"

#include <functional>
#include <limits>
#include <string_view>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;

namespace {

constexpr double plateStroke = 3;
constexpr double plateTextureOpacity = 0.07;

} // namespace

TarvikPlateTexture::Pattern TarvikPlateTexture::patternOf(std::int64_t seed)
{
    // The magnitude is taken unsigned so that the most negative seed has one too (2^63).
    const std::uint64_t magnitude = seed < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(seed)
                                             : static_cast<std::uint64_t>(seed);
    // Seeds 1 and -1 both give rings, 2 gives dots, and 0 or 3 hatching.
    switch (magnitude % 3) {
    case 1: return Pattern::rings;
    case 2: return Pattern::dots;
    default: return Pattern::hatching;
    }
}

TarvikPlateTexture TarvikPlateTexture::make(Size size, std::int64_t seed)
{
    const double w = size.width;
    const double h = size.height;
    TarvikPlateTexture texture{patternOf(seed), {}};
    switch (texture.pattern) {
    case Pattern::hatching:
        // Each line climbs h to the right, so the first starts at -h; starting at 0 would leave
        // the upper left corner bare.
        for (double x = -h; x < w; x += 14) {
            texture.path.moveTo({x, h});
            texture.path.lineTo({x + h, 0});
        }
        break;
    case Pattern::rings:
        // Rings are centred on the bottom left corner. For 138 by 184 the last radius is 260,
        // beyond the 230 diagonal, so they reach the opposite corner.
        for (double r = 18; r < 1.9 * w; r += 22)
            texture.path.addEllipse({-r, h - r, 2 * r, 2 * r});
        break;
    case Pattern::dots:
        for (double y = 14; y < h; y += 18)
            for (double x = 14; x < w; x += 18)
                texture.path.addEllipse({x, y, 4, 4});
        break;
    }
    return texture;
}

// A given seed of 0 is kept; the default stands in only when there is none.
TarvikToolPlate::TarvikToolPlate(TarvikTool tool, std::optional<std::int64_t> seed)
    : tool(tool), seed(seed.value_or(defaultSeed(tool)))
{}

std::int64_t TarvikToolPlate::defaultSeed(TarvikTool tool)
{
    // std::hash values differ between standard libraries, so a tool's default pattern may too.
    const auto hash = static_cast<std::int64_t>(std::hash<std::string_view>{}(tarvik::rawName(tool)));
    // The smallest value has no positive counterpart, and negating it would overflow.
    if (hash == std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::max();
    return hash < 0 ? -hash : hash;
}

View TarvikToolPlate::body(ViewContext& context) const
{
    const Color ink = themed(context, Colors::textPrimary());
    const Color faint = ink.opacity(plateTextureOpacity);
    // Copied so that the drawing closure does not capture this plate.
    const std::int64_t chosen = seed;
    return ZStack({View(themed(context, Colors::fillOnCanvas())),
                   Canvas([faint, chosen](GraphicsContext& drawing, Size size) {
                       const auto texture = TarvikPlateTexture::make(size, chosen);
                       // Dots are filled, since a stroke would trace their outlines; lines and
                       // rings are stroked.
                       if (texture.pattern == TarvikPlateTexture::Pattern::dots)
                           drawing.fill(texture.path, faint, FillStyle{.eoFill = false, .antialiased = true});
                       else
                           drawing.stroke(texture.path, faint, plateStroke);
                   }),
                   SystemImage(std::string(tarvik::symbol(tool)))
                       .font(Font::system(40, Font::Weight::medium))
                       .foregroundColor(ink)})
        .accessibilityHidden();
}
