/*
 * Keeps everything known about the themes in one constant table. The accessors look up their row
 * by the enum's number, while reading from JSON searches the same table by raw text, so a theme's
 * names, dark flag and colours cannot drift apart.
 */
#include "TarvikMacApp/Library/MacTheme.hpp"

#include "TarvikPlatform/Json.hpp"

namespace {

using tarvik::views::Color;

struct ThemeRow {
    TarvikMacTheme::Case value;
    std::string_view raw;
    std::string_view title;
    std::string_view blurb;
    bool isDark;
    Color ground;
    Color panel;
};

// The rows stand in the order of `Case`, since `rowOf` indexes by its number: dark is 2, the third
// row. A new case needs its row at the same position and a place in `allCases`. The raw text is
// what saved files hold, so changing it makes them unreadable for that theme.
constexpr std::array<ThemeRow, 4> rows{{
    {TarvikMacTheme::Case::light, "light", "Light", "Paper.", false, Color::grey(1.0), Color::grey(0.965)},
    {TarvikMacTheme::Case::grey, "grey", "Grey", "Paper, turned down.", false, Color::grey(0.93), Color::grey(0.885)},
    {TarvikMacTheme::Case::dark, "dark", "Dark", "The usual dark.", true, Color::rgb(0.11, 0.11, 0.12),
     Color::rgb(0.145, 0.145, 0.155)},
    {TarvikMacTheme::Case::black, "black", "Black", "True black \u2014 cheaper on an OLED display.", true,
     Color::grey(0.0), Color::grey(0.06)},
}};

const ThemeRow& rowOf(TarvikMacTheme::Case value)
{
    return rows[static_cast<std::size_t>(value)];
}

} // namespace

std::optional<TarvikMacTheme> TarvikMacTheme::fromRawValue(std::string_view raw)
{
    for (const auto& row : rows)
        if (row.raw == raw)
            return TarvikMacTheme(row.value);
    return std::nullopt;
}

std::array<TarvikMacTheme, 4> TarvikMacTheme::allCases()
{
    return {Case::light, Case::grey, Case::dark, Case::black};
}

std::string_view TarvikMacTheme::rawValue() const
{
    return rowOf(m_case).raw;
}

std::string_view TarvikMacTheme::title() const
{
    return rowOf(m_case).title;
}

std::string_view TarvikMacTheme::blurb() const
{
    return rowOf(m_case).blurb;
}

bool TarvikMacTheme::isDark() const
{
    return rowOf(m_case).isDark;
}

Color TarvikMacTheme::ground() const
{
    return rowOf(m_case).ground;
}

Color TarvikMacTheme::panel() const
{
    return rowOf(m_case).panel;
}

namespace tarvik::json {

Value Coding<TarvikMacTheme>::encode(const TarvikMacTheme& theme)
{
    return std::string(theme.rawValue());
}

TarvikMacTheme Coding<TarvikMacTheme>::decode(const Value& value, const Path& path)
{
    // Checked first because `get_ref` on another type would throw the JSON library's own error,
    // without this path.
    if (!value.is_string())
        throwMismatch(value, path, "string");
    const auto& raw = value.get_ref<const std::string&>();
    if (auto theme = TarvikMacTheme::fromRawValue(raw))
        return *theme;
    // Nothing is returned after this call, so it must throw. When the settings are read, the
    // failure ends as the default, light.
    throwCorrupted(path, "string", "Cannot read the theme from the unknown raw value \"" + raw + "\".");
}

} // namespace tarvik::json
