#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

// A picture as bytes R, G, B, A per pixel, the colour premultiplied by alpha, the top row first.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

// The tray item's picture made from the mascot: its solid dark body as opaque black, its bright
// parts as holes, and thin outlines and specks left out, cropped to what remains. Only the alpha
// carries the shape, so the desktop can tint it for light and dark panels.
struct MenuBarSilhouette {
    static constexpr double pointHeight = 20;

    RgbaPicture picture;
    // The width in points at which the silhouette keeps its aspect when shown `pointHeight` high.
    double pointWidth = 0;

    // None when nothing of the dark body is thick enough to stay.
    static std::optional<MenuBarSilhouette> of(const RgbaPicture& picture);
};

} // namespace tarvik
