#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Localized text by key from the interface module's string tables, in the current locale.
// A key that no table holds reads as the key itself.
class TarvikL10n {
public:
    // One argument of a printf-style format string.
    class Argument {
    public:
        Argument(std::string text) : m_value(std::move(text)) {}
        Argument(std::string_view text) : m_value(std::string(text)) {}
        Argument(const char* text) : m_value(std::string(text)) {}
        Argument(int value) : m_value(static_cast<int64_t>(value)) {}
        Argument(long value) : m_value(static_cast<int64_t>(value)) {}
        Argument(long long value) : m_value(static_cast<int64_t>(value)) {}
        Argument(unsigned value) : m_value(static_cast<int64_t>(value)) {}
        Argument(double value) : m_value(value) {}

        const std::variant<std::string, int64_t, double>& value() const { return m_value; }

    private:
        std::variant<std::string, int64_t, double> m_value;
    };

    static std::string s(std::string_view key);
    static std::string s(std::string_view key, const std::vector<Argument>& arguments);

    // The current locale as an identifier ("en_US", "de_DE"), from the process environment.
    static std::string currentLocale();

    // Fills a printf-style format ("%@", "%s", "%d", "%.1f", positional "%1$@", "%%") following
    // the given locale's number conventions.
    static std::string format(std::string_view format, const std::vector<Argument>& arguments, std::string_view locale);
};
