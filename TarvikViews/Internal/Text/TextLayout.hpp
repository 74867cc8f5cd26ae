#pragma once

#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Geometry.hpp"
#include "TarvikViews/Text.hpp"

#include <QBrush>
#include <QGlyphRun>
#include <QRectF>
#include <QTextCharFormat>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

namespace tarvik::views::detail {

// Glyphs of one format of a layout, with the brush they are drawn in and the lines under or
// through them (relative to the layout, as the glyphs are).
struct ColouredGlyphRun {
    QGlyphRun glyphs;
    QBrush brush;
    std::vector<QRectF> lines;
};

// Text shaped and broken into lines for one width, kept in a cache keyed by content, font and width.
struct TextLayoutResult {
    std::unique_ptr<QTextLayout> layout;
    std::unique_ptr<QTextLayout> tail; // the last shown line, truncated
    double tailY = 0;
    double clipHeight = 0; // lines of `layout` above this are drawn
    Size size;
    double firstBaseline = 0;
    double lastBaseline = 0;
    int lineCount = 0;
    // The format of `layout` and of `tail` when each holds text of one format, which is drawn
    // from here rather than from format ranges.
    QTextCharFormat layoutFormat;
    QTextCharFormat tailFormat;
    // The glyphs of `layout` and `tail`, taken out at the first drawing: a text drawn again after
    // it moved is not shaped again.
    mutable std::optional<std::vector<ColouredGlyphRun>> layoutGlyphs;
    mutable std::optional<std::vector<ColouredGlyphRun>> tailGlyphs;
};

std::shared_ptr<const TextLayoutResult> layoutText(const std::vector<TextRun>& runs, const EnvironmentValues& env,
                                                   std::optional<double> width, std::optional<double> height);
// The size of text offered no width, found without laying out what draws it: stacks ask every
// child for it, and text is seldom drawn that narrow.
Size measureSqueezedText(const std::vector<TextRun>& runs, const EnvironmentValues& env, std::optional<double> height);

// Text that begins a longer one, laid out as the longer text's lines down to where the two may
// break differently, then its own last lines: every step of a reveal reuses the longer text's
// layout and shapes only what follows `tailY`.
struct PrefixLayout {
    std::shared_ptr<const TextLayoutResult> whole; // its lines above `tailY` are shown
    std::shared_ptr<const TextLayoutResult> tail;  // the text from `tailY` on, laid out alone
    double tailY = 0;
    Size size;
    double firstBaseline = 0;
    double lastBaseline = 0;
};

// The layout of `runs` as the start of `whole`, when the lines it shares with it are more than
// nothing and it lays out exactly as `runs` alone would: leading, without a line limit, every line
// within the offered height. Otherwise nothing, and `runs` are laid out alone.
std::optional<PrefixLayout> layoutPrefix(const std::vector<TextRun>& runs, const std::vector<TextRun>& whole,
                                         const EnvironmentValues& env, std::optional<double> width,
                                         std::optional<double> height);

class Painter;
void drawText(Painter& painter, const TextLayoutResult& text, Point origin);
void drawText(Painter& painter, const PrefixLayout& text, Point origin);

} // namespace tarvik::views::detail
