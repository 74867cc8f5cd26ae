#pragma once

#include <QString>
#include <QTextLayout>

namespace tarvik::views::detail {

class Painter;

// Tabular figures. Qt 6.4 cannot switch on a font's "tnum" feature, so text that asks for tabular
// digits is laid out with each digit widened (or narrowed) to the advance of its tabular form, and
// drawn with the tabular glyphs the font's own feature substitutes. Fonts without tabular forms
// keep their digits.

// `text` in `format`, cut into ranges so that each run of one digit has the spacing that gives it
// its tabular advance. Without tabular forms in the font, one range of the whole text.
QList<QTextLayout::FormatRange> tabularDigitRanges(const QString& text, const QTextCharFormat& format);

// Draws the digits that `tabularDigitRanges` laid out, for `layout` drawn at `origin`.
void drawTabularDigits(Painter& painter, const QTextLayout& layout, QPointF origin);

} // namespace tarvik::views::detail
