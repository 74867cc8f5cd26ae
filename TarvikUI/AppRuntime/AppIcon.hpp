#pragma once

#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikViews/View.hpp"

#include <array>
#include <string>
#include <string_view>

// The icon of a generated app: a system symbol on the theme's accent, as a square of any size.
struct TarvikAppIcon {
    std::string symbol;
    TarvikResolvedTheme theme;
    double size = 0;

    TarvikAppIcon(std::string symbol, TarvikResolvedTheme theme, double size)
        : symbol(std::move(symbol)), theme(std::move(theme)), size(size)
    {}
    TarvikAppIcon(const TarvikAppDocument& document, double size);

    tarvik::views::View body() const;
};

// Which symbol stands for an app: its own icon, or one inferred from its name and tagline.
namespace TarvikAppIconSymbol {
std::string resolve(const TarvikAppDocument& document);
// The symbol of the first keyword group the lower-cased text contains; "sparkles" when none.
std::string infer(std::string_view text);
} // namespace TarvikAppIconSymbol

// The pixel sizes an icon is exported at.
namespace TarvikAppIconExport {
inline constexpr std::array<int, 2> sizes{1024, 180};
} // namespace TarvikAppIconExport
