/*
 * Builds a theme from a bare colour word, feeds a theme to the document hasher, and turns one into
 * JSON and back. Colours pass through all of these as plain text, with no check that they are
 * hexadecimal. Hashing, encoding and decoding each list the fields by hand, so a new field has to
 * be added to all three, whereas the defaulted equality picks it up by itself.
 */
#include "TarvikServices/AppDocument/Theme.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/DocumentHasher.hpp"

#include <array>
#include <utility>

TarvikTheme TarvikTheme::fromLegacyAccent(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> accents{{
        {"green", "2FA36B"},
        {"orange", "E8734A"},
        {"pink", "E0568C"},
        {"purple", "7C5CE0"},
        {"red", "D9483B"},
        {"teal", "2AA3A3"},
        {"indigo", "4F5BD5"},
    }};
    // Only the given name is lowercased, so the table's words must stay in lower case. "Teal"
    // becomes "teal" and gives 2AA3A3, while "blue" matches no entry and keeps 3B82F6.
    const std::string lowered = tarvik::text::lowercased(name);
    std::string_view accent = defaultAccent;
    for (const auto& [word, hex] : accents)
        if (word == lowered)
            accent = hex;
    return TarvikTheme{.accent = std::string(accent)};
}

void TarvikTheme::hashInto(TarvikDocumentHasher& hasher) const
{
    hasher.addText(accent);
    for (const auto* colour : {&background, &surface, &ink, &inkSoft})
        hasher.addOptional(*colour, [&](const std::string& hex) { hasher.addText(hex); });
    // The enumerator's position is hashed, not its name, so reordering the grounds or typefaces
    // changes what goes in for the same theme.
    hasher.addIndex(static_cast<std::size_t>(ground));
    hasher.addOptional(corner, [&](double radius) { hasher.addNumber(radius); });
    hasher.addIndex(static_cast<std::size_t>(typeface));
}

namespace tarvik::json {

Value Coding<TarvikTheme>::encode(const TarvikTheme& theme)
{
    return ObjectWriter()
        .set("accent", theme.accent)
        .set("background", theme.background)
        .set("surface", theme.surface)
        .set("ink", theme.ink)
        .set("inkSoft", theme.inkSoft)
        .set("ground", theme.ground)
        .set("corner", theme.corner)
        .set("typeface", theme.typeface)
        .take();
}

TarvikTheme Coding<TarvikTheme>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    TarvikTheme theme{.accent = o.lenient("accent", std::string(TarvikTheme::defaultAccent))};
    const auto optionalText = [&](std::string_view key) {
        return o.lenient<std::optional<std::string>>(key, std::nullopt);
    };
    theme.background = optionalText("background");
    theme.surface = optionalText("surface");
    theme.ink = optionalText("ink");
    theme.inkSoft = optionalText("inkSoft");
    theme.ground = o.lenient("ground", TarvikTheme::Ground::wash);
    theme.corner = o.lenient<std::optional<double>>("corner", std::nullopt);
    theme.typeface = o.lenient("typeface", TarvikTheme::Typeface::rounded);
    return theme;
}

} // namespace tarvik::json
