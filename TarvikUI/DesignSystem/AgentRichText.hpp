#pragma once

#include "TarvikPlatform/InlineMarkdown.hpp"
#include "TarvikViews/View.hpp"

#include <string>
#include <string_view>
#include <vector>

// An agent's text: inline markdown with outlined "[[name]]" tags, laid out in a wrapping flow.
struct TarvikAgentRichText {
    struct Segment {
        enum class Kind { markdown, outline };
        Kind kind = Kind::markdown;
        std::string text;

        static Segment markdown(std::string text) { return {Kind::markdown, std::move(text)}; }
        static Segment outline(std::string text) { return {Kind::outline, std::move(text)}; }
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    std::string text;
    bool secondary = false;
    // The text this one is the start of while it is being revealed, empty otherwise: prose then
    // reuses the whole text's lines rather than shaping all it shows at every step.
    std::string whole = {};

    static std::vector<Segment> segments(std::string_view text);
    static std::vector<std::string> outlineSpans(std::string_view text);
    // The text as a person reads it: no markdown syntax, no brackets.
    static std::string plain(std::string_view text);
    static tarvik::InlineMarkdown::Runs attributed(std::string_view text);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
