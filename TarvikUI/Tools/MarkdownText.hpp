#pragma once

#include "TarvikViews/Text.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// Markdown a tool returned, drawn as a column of simple rows: headings, bullets, numbered items,
// rules and body lines, each with its inline markup.
struct TarvikMarkdownText {
    // One line read from the text.
    struct Line {
        enum class Kind { heading, bullet, numbered, rule, body };
        Kind kind = Kind::body;
        std::string text;
        // The level of a heading, the number of a numbered item, else 0.
        std::int64_t value = 0;

        static Line heading(std::string text, std::int64_t level) { return {Kind::heading, std::move(text), level}; }
        static Line bullet(std::string text) { return {Kind::bullet, std::move(text), 0}; }
        static Line numbered(std::string text, std::int64_t number)
        {
            return {Kind::numbered, std::move(text), number};
        }
        static Line rule() { return {Kind::rule, {}, 0}; }
        static Line body(std::string text) { return {Kind::body, std::move(text), 0}; }
        friend bool operator==(const Line&, const Line&) = default;
    };

    std::string markdown;
    // The most rows drawn; a negative limit draws nothing.
    long long limit = 0;

    TarvikMarkdownText(std::string markdown, long long limit) : markdown(std::move(markdown)), limit(limit) {}

    // The lines of a text, the first `limit` of them at most. Lines end at a line feed, a
    // carriage return or both; blank lines are left out.
    static std::vector<Line> parse(std::string_view markdown,
                                   std::size_t limit = std::numeric_limits<std::size_t>::max());
    // One line's inline markdown as styled text. Links other than web addresses show as their text.
    static tarvik::views::Text inlineText(const std::string& text);

    tarvik::views::View view(tarvik::views::ViewContext& context, const Line& line) const;
    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
