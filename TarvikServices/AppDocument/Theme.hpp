#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>
#include <string_view>

class TarvikDocumentHasher;

#define TARVIK_ENUMERATE_THEME_GROUND(X) X(wash) X(flat) X(night)
#define TARVIK_ENUMERATE_THEME_TYPEFACE(X) X(rounded) X(standard) X(serif)

// A document's palette as hexadecimal colour texts, kept exactly as written and read only when
// the theme is resolved.
struct TarvikTheme {
    enum class Ground { TARVIK_ENUMERATE_THEME_GROUND(TARVIK_ENUM_CASE) };
    enum class Typeface { TARVIK_ENUMERATE_THEME_TYPEFACE(TARVIK_ENUM_CASE) };

    std::string accent;
    std::optional<std::string> background{};
    std::optional<std::string> surface{};
    std::optional<std::string> ink{};
    std::optional<std::string> inkSoft{};
    Ground ground = Ground::wash;
    std::optional<double> corner{};
    Typeface typeface = Typeface::rounded;

    // The accent of a document that names none.
    static constexpr std::string_view defaultAccent = "3B82F6";

    // The theme of a document that names only a colour word; unknown words are blue.
    static TarvikTheme fromLegacyAccent(std::string_view name);

    void hashInto(TarvikDocumentHasher& hasher) const;
    friend bool operator==(const TarvikTheme&, const TarvikTheme&) = default;
};

TARVIK_ENUM_NAMES(TarvikTheme::Ground, TARVIK_ENUMERATE_THEME_GROUND)
TARVIK_ENUM_NAMES(TarvikTheme::Typeface, TARVIK_ENUMERATE_THEME_TYPEFACE)

template <>
struct tarvik::json::Coding<TarvikTheme> {
    static Value encode(const TarvikTheme&);
    // Fails only for a value that is not an object; a bad member takes its default.
    static TarvikTheme decode(const Value&, const Path&);
};
