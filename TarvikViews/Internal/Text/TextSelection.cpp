/*
 * Turns pointer positions over laid-out text into selection offsets, paints the selected range,
 * and wraps the clipboard and its key shortcuts. A press finds the line under the point, then the
 * offset in that line, and sets both ends of the selection; later drags build on the anchor and
 * the word that press left behind. Offsets index the layout's text, so they go stale if that text
 * changes.
 */
#include "TarvikViews/Internal/Text/TextSelection.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QTextBoundaryFinder>

namespace tarvik::views::detail {

namespace {

// The line under `y`: the first or last shown line when the point is above or below the text.
std::optional<QTextLine> lineAt(const TextLayoutResult& text, double y)
{
    if (!text.layout)
        return std::nullopt;
    int shown = std::min(text.lineCount, text.layout->lineCount());
    if (shown == 0)
        return std::nullopt;
    // A point above the text already passes this test on the first line, so only points below the
    // last shown line fall out of the loop.
    for (int i = 0; i < shown; ++i) {
        QTextLine line = text.layout->lineAt(i);
        if (y < line.y() + line.height())
            return line;
    }
    return text.layout->lineAt(shown - 1);
}

int positionAt(const TextLayoutResult& text, Point local, QTextLine::CursorPosition mode)
{
    auto line = lineAt(text, local.y);
    return line ? line->xToCursor(local.x, mode) : 0;
}

// The word (or run of spaces or punctuation) that contains the character at `character`.
std::pair<int, int> wordAround(const QString& text, int character)
{
    if (text.isEmpty())
        return {0, 0};
    // An offset equal to the text's length names no character, so it counts as the last one. In
    // "one two", character 5 gives {4, 7}.
    character = std::clamp(character, 0, int(text.size()) - 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(character);
    int start = finder.isAtBoundary() ? character : int(finder.toPreviousBoundary());
    finder.setPosition(std::max(start, 0));
    int end = int(finder.toNextBoundary());
    return {std::max(start, 0), end < 0 ? int(text.size()) : end};
}

} // namespace

void TextSelection::press(const TextLayoutResult& text, Point local, const PointerPress& pointer)
{
    // Forgetting the old word makes drags after a single click move by character again.
    m_word.reset();
    if (pointer.clickCount >= 2 && text.layout) {
        m_word = wordAround(text.layout->text(), positionAt(text, local, QTextLine::CursorOnCharacter));
        std::tie(anchor, cursor) = *m_word;
        return;
    }
    cursor = positionAt(text, local, QTextLine::CursorBetweenCharacters);
    // With shift held the old anchor stays, so the selection stretches from it to the new caret.
    if (!pointer.modifiers.shift)
        anchor = cursor;
}

void TextSelection::drag(const TextLayoutResult& text, Point local)
{
    if (!m_word || !text.layout) {
        cursor = positionAt(text, local, QTextLine::CursorBetweenCharacters);
        return;
    }
    auto [from, to] = wordAround(text.layout->text(), positionAt(text, local, QTextLine::CursorOnCharacter));
    // The first word stays selected whichever way the drag goes. With word {4, 9}, dragging back
    // to {0, 3} gives anchor 9 and cursor 0; dragging on to {10, 15} gives anchor 4 and cursor 15.
    if (from < m_word->first) {
        anchor = m_word->second;
        cursor = from;
    } else {
        anchor = m_word->first;
        cursor = std::max(to, m_word->second);
    }
}

void drawSelection(QPainter& painter, const TextLayoutResult& text, Point origin, int from, int to)
{
    if (!text.layout || from >= to)
        return;
    int shown = std::min(text.lineCount, text.layout->lineCount());
    for (int i = 0; i < shown; ++i) {
        QTextLine line = text.layout->lineAt(i);
        // Cuts the range to this line's part: for 3 to 12 on a line covering 10 to 20, that is 10
        // to 12.
        int start = std::max(from, line.textStart()), end = std::min(to, line.textStart() + line.textLength());
        if (start >= end)
            continue;
        double x1 = line.cursorToX(start), x2 = line.cursorToX(end);
        painter.fillRect(QRectF(origin.x + x1, origin.y + line.y(), x2 - x1, line.height()), QColor(0, 122, 255, 70));
    }
}

bool isShortcut(const KeyPress& press, char letter)
{
    if (press.key != Key::character || !(press.modifiers.command || press.modifiers.control))
        return false;
    // Only the typed text is lowered, so `letter` must be lowercase to match.
    return QString::fromStdString(press.characters).toLower() == QChar(letter);
}

void copyToClipboard(const QString& text)
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString clipboardText()
{
    auto* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

} // namespace tarvik::views::detail
