#pragma once

#include "TarvikViews/Internal/Text/TextLayout.hpp"
#include "TarvikViews/View.hpp"

#include <QString>

#include <algorithm>
#include <optional>
#include <utility>

namespace tarvik::views::detail {

// A caret and the other end of a selection in laid-out text, moved by the pointer the way text
// editors move them. Positions are offsets into the layout's text.
struct TextSelection {
    int anchor = 0;
    int cursor = 0;

    int start() const { return std::min(anchor, cursor); }
    int end() const { return std::max(anchor, cursor); }
    bool isEmpty() const { return anchor == cursor; }
    void selectAll(int length)
    {
        anchor = 0;
        cursor = length;
    }
    void clamp(int length)
    {
        anchor = std::clamp(anchor, 0, length);
        cursor = std::clamp(cursor, 0, length);
    }

    // A press at `local` (relative to the text's top-left corner): places the caret at the nearest
    // character boundary, extends the selection with shift held, selects the word under the
    // pointer on a double click.
    void press(const TextLayoutResult& text, Point local, const PointerPress& press);
    // The pressed pointer moved: the selection runs from the anchor to the boundary nearest `local`,
    // or word by word after a double click.
    void drag(const TextLayoutResult& text, Point local);

private:
    // The word a double click selected, while its press lasts.
    std::optional<std::pair<int, int>> m_word;
};

// Paints the selection highlight of [from, to) behind text drawn at `origin`.
void drawSelection(QPainter& painter, const TextLayoutResult& text, Point origin, int from, int to);

// Whether `press` is the standard shortcut with `letter` (Command or Control held), as in copy.
bool isShortcut(const KeyPress& press, char letter);

void copyToClipboard(const QString& text);
QString clipboardText();

} // namespace tarvik::views::detail
