#pragma once

#include "TarvikUI/Tools/CodeTone.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/View.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A piece of source on a framed card: keywords heavier, quoted words and numbers quieter. It only
// colours the text; it never parses or runs it.
struct TarvikCodeBlock {
    std::string source;

    explicit TarvikCodeBlock(std::string source) : source(std::move(source)) {}

    // Compared exactly, letter case included.
    static constexpr std::array<std::string_view, 17> keywords{"func",   "let",    "var",    "struct", "class", "enum",
                                                               "import", "return", "if",     "else",   "for",   "in",
                                                               "while",  "guard",  "switch", "case",   "init"};

    // A stretch of the source in bytes, kept small: a long source has tens of thousands of runs.
    struct Run {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        TarvikCodeTone tone = TarvikCodeTone::plain;

        std::string_view text(std::string_view source) const { return source.substr(offset, length); }
        friend bool operator==(const Run&, const Run&) = default;
    };
    // The source cut at every U+0020, each piece with the space after it; joined they give the
    // source back exactly. A source of 4 GiB or more is refused with std::length_error.
    static std::vector<Run> runs(std::string_view source);
    // A piece without the letters-marks-and-numbers-less characters at either end.
    static std::string_view core(std::string_view piece);
    // Whether the whole text reads as a double in the "C" locale ("42", "1e5", "nan", "0x1p3").
    static bool readsAsNumber(std::string_view text);

    std::vector<tarvik::views::TextRun> highlighted(const tarvik::views::ViewContext& context) const;
    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    friend bool operator==(const TarvikCodeBlock&, const TarvikCodeBlock&) = default;
};

// An error message on a dark chip with the error mark and, when titled, one underlined action.
// The message and the title are shown as given.
struct TarvikErrorChip {
    std::string message;
    std::optional<std::string> actionTitle = std::nullopt;
    std::function<void()> onAction = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
