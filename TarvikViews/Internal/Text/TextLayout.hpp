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
class Painter;
void drawText(Painter& painter, const TextLayoutResult& text, Point origin);

} // namespace tarvik::views::detail
