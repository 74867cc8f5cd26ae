#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikViews/Color.hpp"

#include <array>
#include <optional>
#include <string_view>

// The colour theme of the application: its names, its dark flag and the two colours every Mac
// screen is built on.
class TarvikMacTheme {
public:
    enum class Case { light, grey, dark, black };

    constexpr TarvikMacTheme(Case value = Case::light) : m_case(value) {}

    // Exact, case-sensitive match of a raw value; none for any other text.
    static std::optional<TarvikMacTheme> fromRawValue(std::string_view raw);
    static std::array<TarvikMacTheme, 4> allCases();

    Case value() const { return m_case; }
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    std::string_view title() const;
    std::string_view blurb() const;
    bool isDark() const;
    // The window background.
    tarvik::views::Color ground() const;
    tarvik::views::Color panel() const;

    friend bool operator==(const TarvikMacTheme&, const TarvikMacTheme&) = default;

private:
    Case m_case;
};

// Written as its raw value; any other text, or a value that is not text, fails the read.
template <>
struct tarvik::json::Coding<TarvikMacTheme> {
    static Value encode(const TarvikMacTheme& theme);
    static TarvikMacTheme decode(const Value& value, const Path& path);
};
