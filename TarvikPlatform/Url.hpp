#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    // The port as written, or the scheme's default ("80" for http and ws, "443" for https and wss).
    const std::string& port() const { return m_port; }
    // The path and, when there is one, "?" and the query: what a request line asks for.
    const std::string& target() const { return m_target; }

private:
    std::string m_text;
    std::string m_scheme;
    std::string m_host;
    std::string m_path;
    std::string m_port;
    std::string m_target;
};

// `text` with its query replaced by exactly `items`, in order, each name and value escaped;
// nothing when `text` is not an absolute address.
std::optional<std::string> replacingQuery(std::string_view text,
                                          const std::vector<std::pair<std::string, std::string>>& items);

// Percent escapes read back into the bytes they stand for; nothing when an escape is not "%" and two
// hexadecimal digits or the result is not UTF-8 text. "+" stays a "+".
std::optional<std::string> percentDecoded(std::string_view text);

} // namespace tarvik
