#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikViews/Font.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The interface font the person chose: a family name, where the empty name is the system font.
struct TarvikMacFont {
    std::string family;

    // The families the font picker recommends; whether each is on this machine is `installed`'s
    // business.
    static const std::array<std::string_view, 10> suggested;

    // The system font first, then every installed family not hidden (no leading "."), sorted by
    // a locale-aware, case-insensitive comparison that keeps the font database's order for ties.
    // Asks the font database afresh on every call.
    static std::vector<TarvikMacFont> installed();

    const std::string& id() const { return family; }
    bool isSystem() const { return family.empty(); }
    std::string title() const { return isSystem() ? "System" : family; }

    // The family at `size` (the weight is not applied), or the system font at `size` and `weight`.
    tarvik::views::Font font(double size, tarvik::views::Font::Weight weight) const;

    // Whether the family has a glyph for every visible character of `text`. The system font draws
    // anything; a family this machine does not have draws nothing.
    bool canRender(std::string_view text) const;

    friend bool operator==(const TarvikMacFont&, const TarvikMacFont&) = default;
};

template <>
struct std::hash<TarvikMacFont> {
    std::size_t operator()(const TarvikMacFont& font) const noexcept { return std::hash<std::string>{}(font.family); }
};

// {"family": name}; a missing or non-text "family" fails the read.
template <>
struct tarvik::json::Coding<TarvikMacFont> {
    static Value encode(const TarvikMacFont& font);
    static TarvikMacFont decode(const Value& value, const Path& path);
};

// Sorts family names ascending by the current locale's collation, ignoring letter case, keeping
// the given order for names that compare equal.
void sortFamilyNames(std::vector<std::string>& names);
