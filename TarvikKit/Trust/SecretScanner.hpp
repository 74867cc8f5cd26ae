#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Finds credentials in text, line by line, and removes them before the text reaches a model.
namespace TarvikSecretScanner {

// The first credential found on one line, reported only in masked form.
struct Hit {
    std::string kind;
    std::int64_t line = 0;
    std::string masked;

    friend bool operator==(const Hit&, const Hit&) = default;
};

struct Redaction {
    std::string text;
    std::vector<Hit> hits;
};

// The removal marker "«removed by Tarvik»".
extern const std::string_view removalMarker;

// At most one hit per line (counted from 1), in line order; changes nothing.
std::vector<Hit> scan(std::string_view text);

// The text with every credential found replaced by the removal marker, with the hits `scan`
// reports. Every match of every rule on a line is removed, and a private key is removed whole,
// from its opening marker through its closing one. A text without hits comes back unchanged;
// otherwise its lines are joined with line feeds.
Redaction redact(std::string_view text);

} // namespace TarvikSecretScanner
