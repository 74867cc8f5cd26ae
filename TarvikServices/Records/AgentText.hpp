#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An agent's text as written: inline markdown with outlined "[[name]]" tags.
struct TarvikAgentText {
    struct Segment {
        enum class Kind { markdown, outline };
        Kind kind = Kind::markdown;
        std::string text;

        static Segment markdown(std::string text) { return {Kind::markdown, std::move(text)}; }
        static Segment outline(std::string text) { return {Kind::outline, std::move(text)}; }
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    static std::vector<Segment> segments(std::string_view text);
    static std::vector<std::string> outlineSpans(std::string_view text);
    // The text as a person reads it: no markdown syntax, no brackets.
    static std::string plain(std::string_view text);
};
