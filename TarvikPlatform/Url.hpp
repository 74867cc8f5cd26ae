#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// An absolute address as the HTTP client reads it, so that what is checked is what is fetched.
// Any scheme is parsed; the host is empty when the address has none.
class Url {
public:
    // `text` taken against `base` when one is given; nothing when it does not parse as an absolute
    // address (a NUL byte included).
    static std::optional<Url> parse(std::string_view text, std::optional<std::string_view> base = std::nullopt);

    // The absolute form.
    const std::string& text() const { return m_text; }
    // As written; schemes compare without regard to case.
    const std::string& scheme() const { return m_scheme; }
    // As written, an IPv6 literal with its brackets.
    const std::string& host() const { return m_host; }
    // Percent escapes kept, dot segments resolved; "/" when the address gives none.
    const std::string& path() const { return m_path; }

private:
    std::string m_text;
    std::string m_scheme;
    std::string m_host;
    std::string m_path;
};

// Percent escapes read back into the bytes they stand for; nothing when an escape is not "%" and two
// hexadecimal digits or the result is not UTF-8 text. "+" stays a "+".
std::optional<std::string> percentDecoded(std::string_view text);
// Every byte but letters, digits, "-", ".", "_" and "~" written as a percent escape, so the text can
// stand as one query item's name or value.
std::string percentEncoded(std::string_view text);

} // namespace tarvik
