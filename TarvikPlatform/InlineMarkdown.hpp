#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

// Inline markdown read into styled runs: emphasis and strong emphasis ("*", "_"), strikethrough
// ("~", "~~"), code spans, inline links and autolinks, backslash escapes. Block syntax is not
// interpreted and white space, line breaks included, is kept as written.
struct InlineMarkdown {
    struct Run {
        std::string text;
        bool bold = false;
        bool italic = false;
        bool code = false;
        bool strikethrough = false;
        std::string link; // empty: not a link

        friend bool operator==(const Run&, const Run&) = default;
    };

    static std::vector<Run> parse(std::string_view text);
    // Where the code spans of a text lie, backticks included, as byte ranges [begin, end) in
    // order: what a reader of the text must leave as written.
    static std::vector<std::pair<std::size_t, std::size_t>> codeSpans(std::string_view text);
    // The characters a reader sees: every run's text joined.
    static std::string plainText(const std::vector<Run>& runs);
};

} // namespace tarvik
