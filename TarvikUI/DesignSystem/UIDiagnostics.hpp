#pragma once

#include "TarvikUI/DesignSystem/NamedColor.hpp"

#include <string>
#include <string_view>

// Probes of the interface resource bundle for the visual self test.
struct TarvikUIDiagnostics {
    // The folder the bundle lookup chose (the fallback location included).
    static std::string bundlePath();
    // Whether the bundle's colour catalog is there.
    static bool hasCompiledAssets();
    // How a named colour resolves in the given appearance: "nil" when the catalog lacks it,
    // else "r0.12 g0.34 b0.56" (alpha is not reported).
    static std::string resolves(std::string_view name,
                                tarvik::views::ColorScheme scheme = tarvik::views::ColorScheme::light);
};
