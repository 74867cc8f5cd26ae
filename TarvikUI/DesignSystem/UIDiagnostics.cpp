/*
 * Answers questions about the resource bundle as plain strings and flags, so a test can compare
 * them without drawing anything.
 */
#include "TarvikUI/DesignSystem/UIDiagnostics.hpp"

#include "TarvikServices/Bundle/UIBundle.hpp"

#include <cmath>
#include <system_error>

namespace {

// Two decimals with a period whatever the locale.
std::string twoDecimals(double value)
{
    // Rounding to whole hundredths and printing integers keeps the locale out: 0.126 becomes 13
    // and prints as 0.13, while 0.05 becomes 5 and needs the added zero.
    const long long hundredths = std::llround(value * 100);
    std::string text = std::to_string(hundredths / 100) + ".";
    const long long fraction = hundredths % 100;
    if (fraction < 10)
        text += "0";
    return text + std::to_string(fraction);
}

} // namespace

std::string TarvikUIDiagnostics::bundlePath()
{
    return TarvikUIBundle::tarvikUI().directory().string();
}

bool TarvikUIDiagnostics::hasCompiledAssets()
{
    // With an error code the check returns false on a file system failure instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(TarvikUIBundle::tarvikUI().directory() / TarvikUIBundle::assetCatalogName,
                                            error);
}

std::string TarvikUIDiagnostics::resolves(std::string_view name, tarvik::views::ColorScheme scheme)
{
    const auto color = tarvik::NamedColor::fromBundle(std::string(name));
    if (!color.found)
        return "nil";
    const auto& rgb = color.resolved(scheme);
    return "r" + twoDecimals(rgb.r) + " g" + twoDecimals(rgb.g) + " b" + twoDecimals(rgb.b);
}
