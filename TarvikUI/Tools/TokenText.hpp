#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a chip of token text points to: a skill command ("/name") or a mention ("@name"), by the
// name without its sign.
struct TarvikTokenTarget {
    enum class Kind { skill, mention };
    Kind kind = Kind::skill;
    std::string name;

    static TarvikTokenTarget skill(std::string name) { return {Kind::skill, std::move(name)}; }
    static TarvikTokenTarget mention(std::string name) { return {Kind::mention, std::move(name)}; }
    friend bool operator==(const TarvikTokenTarget&, const TarvikTokenTarget&) = default;
};

// A short text as flowing words in which skill commands and mentions are tappable chips.
struct TarvikTokenText {
    struct Run {
        enum class Kind { prose, token };
        Kind kind = Kind::prose;
        std::string text;                        // a token's as written, sign included
        std::optional<TarvikTokenTarget> target; // a token's only

        static Run prose(std::string text) { return {Kind::prose, std::move(text), std::nullopt}; }
        static Run token(std::string text, TarvikTokenTarget target)
        {
            return {Kind::token, std::move(text), std::move(target)};
        }
        friend bool operator==(const Run&, const Run&) = default;
    };

    std::string text;
    std::function<void(const TarvikTokenTarget&)> onOpen;

    TarvikTokenText(std::string text, std::function<void(const TarvikTokenTarget&)> onOpen)
        : text(std::move(text)), onOpen(std::move(onOpen))
    {}

    // The runs in order; their texts joined give the text back exactly. Only a piece between
    // spaces that starts with "/" or "@" and a name of two characters or more is a token.
    static std::vector<Run> split(std::string_view text);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
