#pragma once

#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikViews/Geometry.hpp"
#include "TarvikViews/Path.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <optional>

// The faint pattern behind a tool's symbol: diagonal hatching, rings around the bottom-left
// corner or a grid of dots, chosen by the seed alone (its magnitude modulo 3).
struct TarvikPlateTexture {
    enum class Pattern { hatching, rings, dots };
    Pattern pattern = Pattern::hatching;
    // Stroked 3 points wide for hatching and rings; filled for dots.
    tarvik::views::Path path;

    static Pattern patternOf(std::int64_t seed);
    // The pattern over a plate of `size` points, origin at its top-left corner.
    static TarvikPlateTexture make(tarvik::views::Size size, std::int64_t seed);
};

// The picture of a tool kind: its symbol over a generated texture. It fills the frame it is
// given and is hidden from assistive technologies (the card or tile around it speaks for it).
struct TarvikToolPlate {
    TarvikTool tool;
    std::int64_t seed;

    // Without a seed a tool keeps one texture, taken from its raw name.
    explicit TarvikToolPlate(TarvikTool tool, std::optional<std::int64_t> seed = std::nullopt);
    static std::int64_t defaultSeed(TarvikTool tool);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    friend bool operator==(const TarvikToolPlate&, const TarvikToolPlate&) = default;
};
