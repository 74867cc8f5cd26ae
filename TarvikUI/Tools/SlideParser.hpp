#pragma once

#include "TarvikServices/AppDocument/Theme.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// One slide of a deck: its place in the deck from 0, its heading and its lines.
struct TarvikSlide {
    long long id = 0;
    std::string title;
    std::vector<std::string> bullets;

    friend bool operator==(const TarvikSlide&, const TarvikSlide&) = default;
};

// Reads a presentation's markdown into slides, line by line, by a handful of prefixes. Any text is
// a deck; lines end at a line feed, a carriage return or both.
struct TarvikSlideParser {
    static std::vector<TarvikSlide> slides(std::string_view markdown);
    // The title in a heading line of two or more hash signs, without a leading "Slide n —".
    static std::string cleanHeading(std::string_view line);
};

// One of eight accents picked from a seed text, so a deck or diagram keeps its colour.
struct TarvikDeckTheme {
    static constexpr std::array<std::string_view, 8> palette{"E8734A", "2FA36B", "4F5BD5", "D9483B",
                                                             "2AA3A3", "7C5CE0", "C98A16", "2F6FE0"};
    static std::size_t paletteIndex(std::string_view seed);
    static TarvikTheme theme(std::string_view seed);
};
