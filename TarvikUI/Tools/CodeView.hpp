#pragma once

#include "TarvikServices/AppDocument/SourceFile.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/View.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One line of source as runs of plain text, keywords, string literals and a trailing comment,
// told apart by weight and the three text colours rather than by hue.
struct TarvikCodeLine {
    enum class Kind { plain, keyword, string, comment };
    // A piece of the line it was cut from, which must outlive it: a file of many lines is cut
    // without copying their text.
    struct Run {
        std::string_view text;
        Kind kind = Kind::plain;
        friend bool operator==(const Run&, const Run&) = default;
    };

    std::string line;
    TarvikSourceLanguage language;

    TarvikCodeLine(std::string line, TarvikSourceLanguage language) : line(std::move(line)), language(language) {}
    friend bool operator==(const TarvikCodeLine&, const TarvikCodeLine&) = default;

    // The runs in order; their texts joined give the line back. Each line stands alone: nothing
    // that spans lines (block comments, multi-line strings) is recognised.
    static std::vector<Run> runs(std::string_view line, const TarvikSourceLanguage& language);
    static std::vector<Run> runs(const char* line, const TarvikSourceLanguage& language)
    {
        return runs(std::string_view(line), language);
    }
    // The runs look into the line, so a temporary one is refused.
    static std::vector<Run> runs(std::string&& line, const TarvikSourceLanguage& language) = delete;
    // The runs styled in the code font, in the colours of the scheme the view inherits.
    std::vector<tarvik::views::TextRun> attributed(const tarvik::views::ViewContext& context) const;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// One source file as read-only, selectable, numbered lines; lines are built only as they scroll
// into view, and a long line can wrap.
struct TarvikCodeView {
    // Past either bound a file shows its first part and a line saying the rest is not shown.
    static constexpr std::size_t maximumBytes = 2 * 1024 * 1024;
    static constexpr std::size_t maximumLines = 50'000;
    // Lines longer than this (in characters) start wrapped.
    static constexpr std::size_t wrapLength = 200;

    // The lines shown: the contents cut at line feeds (a carriage return before one, or alone,
    // ends a line too), within the bounds above.
    struct Lines {
        std::vector<std::string_view> lines;
        bool truncated = false;
    };

    explicit TarvikCodeView(TarvikSourceFile file);

    const TarvikSourceFile& file() const;

    static Lines lines(std::string_view contents);
    // The width of the line-number column for a count of lines.
    static double numberWidth(std::size_t lineCount);
    static bool hasLongLine(const std::vector<std::string_view>& lines);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    friend bool operator==(const TarvikCodeView& a, const TarvikCodeView& b)
    {
        return a.m_shown == b.m_shown || a.file() == b.file();
    }

private:
    // The file with its lines, which look into its contents: shared by the copies a view tree
    // makes, so the contents are cut once and the lines never outlive them.
    struct Shown;
    std::shared_ptr<const Shown> m_shown;
};
