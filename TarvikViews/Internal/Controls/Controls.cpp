/*
 * Builds the interactive controls: buttons, text fields, switches, menus, pickers, a spinner and
 * the content of an alert. Toggles, menus and alert buttons are composed from ButtonPrimitive,
 * while the three kinds of text input share TextFieldPrimitive. In a field, editorState first
 * takes in the bound text, an edit then changes EditorState, and commit writes the result back to
 * the binding. Drawing picks the part of a long text to lay out and records where it begins, which
 * later pointer and wheel events rely on. A menu hands its closing action to the buttons inside it
 * through the environment.
 */
#include "TarvikViews/Controls.hpp"

#include "TarvikViews/Image.hpp"
#include "TarvikViews/Internal/Controls/ControlLook.hpp"
#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/Internal/Text/TextLayout.hpp"
#include "TarvikViews/Internal/Text/TextSelection.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"

#include <QTextLayout>

namespace tarvik::views {

namespace detail {

// Carries the action that closes the enclosing menu. menuContent sets it and ButtonPrimitive calls
// it after its own action; it is null outside a menu, so it has to be tested before the call.
struct MenuDismissKey {
    using Value = std::function<void()>;
    static Value defaultValue() { return nullptr; }
};

namespace {

struct ButtonState {
    bool pressed = false;
};

struct ButtonPrimitive final : Primitive {
    std::function<void()> action;
    View label;
    const char* kind() const override { return "Button"; }
    // The body is rebuilt from the pressed and enabled state each time, by the style in the
    // environment if there is one. Without a style the label only dims to 0.6 while pressed. The
    // key includes the body's kind, so a style that returns a different kind of view gives a child
    // with a different key.
    std::vector<ChildSpec> children(Node& node) const override
    {
        bool pressed = node.extra<ButtonState>().pressed;
        bool enabled = node.env.get<IsEnabledKey>();
        auto style = node.env.get<ButtonStyleKey>();
        View body = style ? style(label, pressed, enabled) : label.opacity(pressed ? 0.6 : 1);
        return {ChildSpec{"body:" + kindKey(body), body}};
    }
    EnvironmentValues childEnvironment(Node&, const EnvironmentValues& env) const override
    {
        // The closing action stops at the outermost button: this node's environment still holds it
        // for activate, but buttons nested in the label get null and do not close the menu
        // themselves. An environment without the action is passed on unchanged.
        if (!env.get<MenuDismissKey>())
            return env;
        return env.with<MenuDismissKey>(nullptr);
    }
    bool isTapTarget(const Node&) const override { return true; }
    void pressChanged(Node& node, bool pressed) const override
    {
        auto& state = node.extra<ButtonState>();
        // A repeated report of the same state must not mark the node dirty, since that would
        // rebuild the body for nothing.
        if (state.pressed == pressed)
            return;
        state.pressed = pressed;
        node.graph.markDirty(node);
    }
    void activate(Node& node) const override
    {
        // The closing action is copied before the button's own action runs, so whatever that
        // action changes in the environment cannot affect it. The menu closes last, after the
        // choice has been made.
        auto dismissMenu = node.env.get<MenuDismissKey>();
        if (action)
            action();
        if (dismissMenu)
            dismissMenu();
    }
    KeyPressResult keyPress(Node& node, const KeyPress& press) const override
    {
        // Space counts only when this very node has the focus; otherwise the press is reported as
        // ignored. It runs the same activate as a tap, without passing through the pressed look.
        if (press.key == Key::space && node.graph.focused() == &node) {
            activate(node);
            return KeyPressResult::handled;
        }
        return KeyPressResult::ignored;
    }
};

// ---- text field ----

struct EditorState : TextSelection {
    // The field's own UTF-16 copy of the bound text. The cursor and anchor index into this whole
    // string, not into the excerpt that is laid out.
    QString text;
    // Uncommitted input from an input method. It is drawn at the caret but belongs neither to the
    // text nor to the binding until insertText delivers the final characters.
    QString preedit;
    bool focused = false;
    // A field that grows to a line limit scrolls its text past it: how far, and whether the next
    // frame must bring the caret into view (after an edit or a move, not after the wheel).
    double scrollY = 0;
    // A one-line field scrolls its text sideways the same way, so that the caret stays in view.
    double scrollX = 0;
    bool revealCaret = false;
    // The bound text `text` was last made from, so that an unchanged one is not converted again.
    std::string source;
    // Where the part of the text laid out last begins (see editorExcerptStart).
    int shownFrom = 0;
};

// A field lays out at most about this many UTF-16 units of its text, around the caret, so that a
// keystroke in a very long text costs what it costs in a short one.
constexpr int editorExcerptLength = 8192;

// Where the part of `text` a field lays out for a caret at `caret` begins: 0 for a text short
// enough to lay out whole; in a longer one, at a step of a quarter of the excerpt (so it does not
// move at each keystroke) or at the start of a paragraph just after it, so that its lines break
// as the whole text's would.
int editorExcerptStart(const QString& text, int caret)
{
    const int length = int(text.size());
    if (length <= editorExcerptLength)
        return 0;
    constexpr int step = editorExcerptLength / 4;
    // With 20000 units and the caret at 10000, 10000 - 4096 = 5904 rounds down to 4096, and the
    // excerpt begins there until the caret has moved far enough to reach the next step of 2048.
    // Near the end of the text the upper bound, here 11808, keeps the excerpt at full length.
    int begin = std::clamp(std::max(0, caret - editorExcerptLength / 2) / step * step, 0, length - editorExcerptLength);
    // Only a line break in the first 1024 units after the step counts: for a step at 4096 a break
    // at 4500 moves the start to 4501, while one at 5200 leaves it alone.
    if (const auto paragraph = text.indexOf(QChar('\n'), begin); paragraph >= 0 && paragraph < begin + step / 2)
        begin = int(paragraph) + 1;
    // Starting on the second half of a surrogate pair would lay out a broken character, so the
    // start moves past it.
    if (begin > 0 && begin < length && text[begin].isLowSurrogate())
        ++begin;
    // The start may not lie after the caret: draw subtracts it from the cursor and inserts the
    // uncommitted input at the result, which must not be negative.
    return std::min(begin, caret);
}

QString editorExcerptAt(const QString& text, int begin)
{
    // The end takes in one more unit rather than split a surrogate pair, so an excerpt can be 8193
    // units long.
    qsizetype end = std::min<qsizetype>(text.size(), qsizetype(begin) + editorExcerptLength);
    if (end < text.size() && text[end].isLowSurrogate())
        ++end;
    return text.mid(begin, end - begin);
}

struct TextFieldPrimitive final : Primitive {
    std::string placeholder;
    Binding<std::string> binding = Binding<std::string>::constant("");
    Axis axis = Axis::horizontal;
    // A secure field shows a bullet per character and never hands its text to the clipboard.
    bool secure = false;
    // An editor: takes the whole height offered whatever its line limits, scrolls its text inside,
    // and Return breaks the line.
    bool editor = false;
    const char* kind() const override { return secure ? "SecureField" : editor ? "TextEditor" : "TextField"; }

    // Brings the node's state up to date with the binding, and must run before the text or the
    // selection is used. A bound text that differs from the field's own replaces it and puts the
    // caret at its end; one that matches it, as after the field's own edit, leaves the caret and
    // selection where they are. The uncommitted input is not touched.
    EditorState& editorState(Node& node) const
    {
        auto& state = node.extra<EditorState>();
        std::string bound = binding.get();
        if (bound == state.source)
            return state;
        QString value = QString::fromStdString(bound);
        state.source = std::move(bound);
        if (value != state.text) {
            state.text = value;
            state.cursor = state.anchor = int(value.size());
            state.revealCaret = true;
        }
        return state;
    }
    void didUpdate(Node& node, const Primitive*) const override { editorState(node); }

    // Text on its way to the layout passes through here, so in a secure field the layout holds
    // bullets and never the real characters.
    std::vector<TextRun> runs(const QString& text) const { return {TextRun{shown(text).toStdString()}}; }
    // One bullet per UTF-16 unit, so that cursor positions in the shown text are those of the text.
    QString shown(const QString& text) const { return secure ? QString(text.size(), QChar(0x2022)) : text; }
    // The fewest and most lines the field may be tall. A one-line field ignores the line limits in
    // the environment, and an editor ignores them too; otherwise a missing maximum becomes 1 <<
    // 20, in effect no limit.
    std::pair<int, int> lineRange(Node& node) const
    {
        auto limits = node.env.get<LineLimitKey>();
        if (axis == Axis::horizontal)
            return {1, 1};
        if (editor)
            return {1, 1 << 20};
        return {limits.min.value_or(1), limits.max.value_or(1 << 20)};
    }
    // Where the text wraps: at the field's width when it grows vertically, nowhere otherwise.
    std::optional<double> wrapWidth(double width) const
    {
        return axis == Axis::vertical ? std::optional(width) : std::nullopt;
    }
    // The laid-out part of the text as last shown, where the pointer meets it.
    std::shared_ptr<const TextLayoutResult> editedLayout(Node& node, const EditorState& state) const
    {
        // It starts at shownFrom rather than at a freshly computed start, because the caret may
        // have moved since the last draw and the pointer must meet the text that is on screen. The
        // line limit is cleared and the wrap width is the field's, as in draw, so that lines break
        // alike.
        return layoutText(runs(editorExcerptAt(state.text, state.shownFrom)), node.env.with<LineLimitKey>({}),
                          wrapWidth(node.frame.width), std::nullopt);
    }
    // Runs `change` on the selection as offsets into the laid-out part of the text.
    template <class Change>
    static void inExcerpt(EditorState& state, Change change)
    {
        // While `change` runs, both ends of the selection count from the start of the excerpt:
        // with shownFrom at 4096 a cursor at 5000 is seen as 904. The same offset is added back
        // afterwards, so shownFrom must not change in between.
        state.anchor -= state.shownFrom;
        state.cursor -= state.shownFrom;
        state.clamp(int(editorExcerptAt(state.text, state.shownFrom).size()));
        change();
        state.anchor += state.shownFrom;
        state.cursor += state.shownFrom;
    }
    // The height of one unwrapped line in the field's font, the unit in which sizeThatFits counts
    // lines.
    double lineHeight(Node& node) const
    {
        return layoutText({TextRun{"Ag"}}, node.env.with<LineLimitKey>({}), std::nullopt, std::nullopt)->size.height;
    }
    // An editor offered a height takes it, but never less than one line, without laying out its
    // text. Any other field measures its excerpt, or the placeholder when empty, and a vertical
    // one turns the height into a line count held within the limits: at 16 per line a text 48 high
    // is 3 lines, and with a maximum of 2 the field becomes 32 high.
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        if (editor && proposal.height)
            return {proposal.width.value_or(100), std::max(*proposal.height, lineHeight(node))};
        EditorState& state = editorState(node);
        QString shown = state.text.isEmpty()
                            ? QString::fromStdString(placeholder)
                            : editorExcerptAt(state.text, editorExcerptStart(state.text, state.cursor));
        double line = lineHeight(node);
        auto env = node.env.with<LineLimitKey>({});
        auto natural = layoutText(runs(shown), env, std::nullopt, std::nullopt);
        // With no width offered the field takes its text's width plus 2, but at least 100, so that
        // an empty or short field stays wide enough to use.
        double width = proposal.width.value_or(std::max(natural->size.width + 2, 100.0));
        auto [minLines, maxLines] = lineRange(node);
        double height = line;
        if (axis == Axis::vertical) {
            // Squeezed to no width every character is a line of its own: counted, not laid out,
            // since stacks ask every child for that size and a long text takes long to break so.
            int lines = proposal.width == 0.0
                            ? std::max(1, int(std::min<qsizetype>(shown.size(), maxLines)))
                            : std::max(1, int(std::lround(
                                              layoutText(runs(shown), env, width, std::nullopt)->size.height / line)));
            lines = std::clamp(lines, minLines, maxLines);
            height = lines * line;
        }
        return {width, height};
    }
    void place(Node&, Rect) const override {}
    // The line holding the caret of `display` (the text with any uncommitted input), if any.
    static std::optional<QTextLine> caretLine(const TextLayoutResult& layout, const QString& display, int position)
    {
        // The layout can be missing or have no lines, in which case there is no caret line to
        // scroll to or draw. A position that falls in no line is given the last one.
        if (!layout.layout || layout.layout->lineCount() == 0)
            return std::nullopt;
        QTextLine line = layout.layout->lineForTextPosition(std::min(position, int(display.size())));
        if (!line.isValid())
            line = layout.layout->lineAt(layout.layout->lineCount() - 1);
        return line;
    }
    // Keeps the scroll within the text, and the caret's line inside the field when it moved.
    void scrollToCaret(EditorState& state, const TextLayoutResult& layout, const QString& display, int caret,
                       double height) const
    {
        if (state.revealCaret) {
            state.revealCaret = false;
            if (auto line = caretLine(layout, display, caret)) {
                // The first step scrolls up to a line above the view, the second down to one below
                // it. A line at y 60 that is 20 high, in a field 50 high scrolled to 0, gives 60 +
                // 20 - 50 = 30. When the line is taller than the field the second step wins and
                // its bottom edge shows.
                state.scrollY = std::min(state.scrollY, line->y());
                state.scrollY = std::max(state.scrollY, line->y() + line->height() - height);
            }
        }
        // This runs on each draw of a vertical field, not only after a move, so that deleting text
        // or enlarging the field cannot leave it scrolled past the end.
        state.scrollY = std::clamp(state.scrollY, 0.0, std::max(0.0, layout.size.height - height));
    }
    // The same for a one-line field, sideways; the caret's own width is kept inside too.
    void scrollToCaretSideways(EditorState& state, const TextLayoutResult& layout, const QString& display, int caret,
                               double width) const
    {
        constexpr double caretWidth = 1;
        if (state.revealCaret) {
            state.revealCaret = false;
            if (auto line = caretLine(layout, display, caret)) {
                const double x = display.isEmpty() ? 0 : line->cursorToX(caret);
                state.scrollX = std::min(state.scrollX, x);
                // With the caret at x 150 in a field 100 wide the scroll becomes 150 + 1 - 100 =
                // 51. The clamp below allows for the same extra unit; without it the caret after
                // the last character would be cut off.
                state.scrollX = std::max(state.scrollX, x + caretWidth - width);
            }
        }
        state.scrollX = std::clamp(state.scrollX, 0.0, std::max(0.0, layout.size.width + caretWidth - width));
    }
    // Works in a fixed order: refresh the state, choose the excerpt, insert the uncommitted input
    // at the caret, lay out, scroll, then paint the selection, the text and the caret. The scroll
    // has to be settled before the origin is computed, since all the painting is placed from it.
    void draw(Node& node, Painter& painter) const override
    {
        EditorState& state = editorState(node);
        Rect bounds = painter.presented(node);
        QPainter& qt = painter.qt();
        auto env = node.env.with<LineLimitKey>({});
        // Recorded for the pointer and wheel handlers, which lay out the text again from this same
        // start.
        state.shownFrom = editorExcerptStart(state.text, state.cursor);
        const int from = state.shownFrom;
        QString display = editorExcerptAt(state.text, from);
        const int cursor = state.cursor - from;
        // The ends of a selection may lie outside the excerpt. They are pulled to its edges, so
        // with the excerpt at 4096 an anchor at 100 is painted from position 0.
        const auto inDisplay = [&](int position) { return std::clamp(position - from, 0, int(display.size())); };
        display.insert(cursor, state.preedit);
        qt.save();
        // The clip reaches 2 past the right edge so that a caret at the very end of a full wrapped
        // line still shows.
        qt.setClipRect(QRectF(bounds.x, bounds.y, bounds.width + 2, bounds.height), Qt::IntersectClip);
        std::optional<double> wrap = wrapWidth(bounds.width);
        // An empty text is laid out as a single space, which is never drawn but gives the caret a
        // line with a position and a height.
        auto layout = layoutText(runs(display.isEmpty() ? QString(" ") : display), env, wrap, std::nullopt);
        const int caret = cursor + int(state.preedit.size());
        if (axis == Axis::vertical) {
            scrollToCaret(state, *layout, display, caret, bounds.height);
            // The scroll of the other direction is reset, since the origin below subtracts both.
            state.scrollX = 0;
        } else {
            scrollToCaretSideways(state, *layout, display, caret, bounds.width);
            state.scrollY = 0;
        }
        const Point origin{bounds.x - state.scrollX, bounds.y - state.scrollY};
        if (display.isEmpty()) {
            auto placeholderEnv = env.with<ForegroundStyleKey>(std::optional<ShapeStyle>(Color::gray));
            // The prompt is no secret: a secure field shows it as written.
            auto placeholderLayout = layoutText({TextRun{placeholder}}, placeholderEnv, wrap, std::nullopt);
            drawText(painter, *placeholderLayout, origin);
        } else {
            if (state.focused)
                drawSelection(qt, *layout, origin, inDisplay(state.start()), inDisplay(state.end()));
            drawText(painter, *layout, origin);
        }
        if (state.focused) {
            if (auto line = caretLine(*layout, display, caret)) {
                double x = display.isEmpty() ? 0 : line->cursorToX(caret);
                qt.fillRect(QRectF(origin.x + x, origin.y + line->y(), 1, line->height()),
                            toBrush(ShapeStyle::foreground(), node.env, bounds));
            }
        }
        qt.restore();
    }
    bool scrollBy(Node& node, double, double dy) const override
    {
        if (axis != Axis::vertical)
            return false;
        EditorState& state = editorState(node);
        // The furthest scroll puts the end of the text at the bottom of the field; it is 0 when
        // all of it fits. A wheel step that changes nothing returns false, so the caller can tell
        // that the field had no use for it.
        const double most = std::max(0.0, editedLayout(node, state)->size.height - node.frame.height);
        const double before = state.scrollY;
        state.scrollY = std::clamp(state.scrollY + dy, 0.0, most);
        // A pending request to show the caret is dropped, or the next draw would jump straight
        // back to it and undo the wheel.
        state.revealCaret = false;
        if (state.scrollY == before)
            return false;
        node.graph.requestFrame();
        return true;
    }
    std::optional<bool> contains(const Node& node, Point point) const override { return node.frame.contains(point); }
    bool pointerPressed(Node& node, Point point, const PointerPress& press) const override
    {
        EditorState& state = editorState(node);
        const auto layout = editedLayout(node, state);
        inExcerpt(state, [&] {
            // The point is turned into layout coordinates by undoing what draw did: subtract the
            // field's origin, add the scroll. With the field at x 20 and scrolled by 51, a press
            // at 30 lands at 61 in the text.
            state.press(*layout, {point.x - node.frame.x + state.scrollX, point.y - node.frame.y + state.scrollY},
                        press);
        });
        node.graph.requestFrame();
        return true;
    }
    void pointerDragged(Node& node, Point point) const override
    {
        EditorState& state = editorState(node);
        const auto layout = editedLayout(node, state);
        inExcerpt(state, [&] {
            state.drag(*layout, {point.x - node.frame.x + state.scrollX, point.y - node.frame.y + state.scrollY});
        });
        node.graph.requestFrame();
    }
    bool acceptsFocus(const Node& node) const override { return node.env.get<IsEnabledKey>(); }
    void focusChanged(Node& node, bool focused) const override
    {
        auto& state = node.extra<EditorState>();
        state.focused = focused;
        // Input that was never committed goes away with the focus; the bound text never held it,
        // so nothing has to be written back.
        if (!focused)
            state.preedit.clear();
        node.graph.requestFrame();
    }
    // Publishes an edit; the caller has already updated the text and the caret. Storing the source
    // first makes the next editorState see the binding as unchanged. If the binding keeps
    // something other than what it was given, editorState takes that text instead and moves the
    // caret to its end.
    void commit(Node& node, EditorState& state) const
    {
        state.revealCaret = true;
        state.source = state.text.toStdString();
        binding.set(state.source);
        node.invalidateLayout();
        node.graph.requestFrame();
    }
    void replaceSelection(Node& node, EditorState& state, const QString& with) const
    {
        int start = state.start();
        // Replacing 1 to 4 of "hello" with "a" gives "hao" with the caret at 2. With nothing
        // selected this is a plain insertion, and an empty `with` deletes. It commits in every
        // case, even when the text stays the same.
        state.text.replace(start, state.end() - start, with);
        state.cursor = state.anchor = start + int(with.size());
        commit(node, state);
    }
    void insertText(Node& node, const std::string& text) const override
    {
        EditorState& state = editorState(node);
        // The final characters take the place of the uncommitted input, so that is cleared first;
        // otherwise both would be drawn.
        state.preedit.clear();
        QString insert = QString::fromStdString(text);
        // A one-line field has no way to show a line break, so breaks in pasted or typed text
        // become spaces.
        if (axis == Axis::horizontal)
            insert.replace('\n', ' ');
        replaceSelection(node, state, insert);
    }
    void setPreedit(Node& node, const std::string& text) const override
    {
        EditorState& state = editorState(node);
        state.preedit = QString::fromStdString(text);
        state.revealCaret = true;
        node.graph.requestFrame();
    }
    KeyPressResult keyPress(Node& node, const KeyPress& press) const override
    {
        if (node.graph.focused() != &node)
            return KeyPressResult::ignored;
        EditorState& state = editorState(node);
        const auto& modifiers = press.modifiers;
        // Moves the caret within the whole text, not just the excerpt. Without Shift the anchor
        // follows and the selection collapses; with Shift it stays, so the selection grows or
        // shrinks from there.
        auto move = [&](int to) {
            state.cursor = std::clamp(to, 0, int(state.text.size()));
            if (!modifiers.shift)
                state.anchor = state.cursor;
            state.revealCaret = true;
            node.graph.requestFrame();
            return KeyPressResult::handled;
        };
        switch (press.key) {
        case Key::returnKey:
            // In an editor Return alone breaks the line; in a field that grows vertically it takes
            // Shift or Option, because plain Return submits. Command rules out a line break in
            // both, and a one-line field never inserts one.
            if (axis == Axis::vertical && (editor || modifiers.shift || modifiers.option) && !modifiers.command) {
                replaceSelection(node, state, "\n");
                return KeyPressResult::handled;
            }
            if (auto submit = node.env.get<SubmitActionKey>()) {
                submit();
                return KeyPressResult::handled;
            }
            // With no submit action of its own, a Command-Return is left to the views around the
            // field (a composer sends with it).
            return modifiers.command ? KeyPressResult::ignored : KeyPressResult::handled;
        case Key::deleteBackward:
            // With nothing selected the selection is first stretched over one unit, so that both
            // delete keys share replaceSelection. At the very start there is nothing to stretch
            // over and the text stays as it is.
            if (state.cursor == state.anchor && state.cursor > 0)
                state.anchor = state.cursor - 1;
            replaceSelection(node, state, "");
            return KeyPressResult::handled;
        case Key::deleteForward:
            if (state.cursor == state.anchor && state.cursor < state.text.size())
                state.anchor = state.cursor + 1;
            replaceSelection(node, state, "");
            return KeyPressResult::handled;
        case Key::leftArrow: return move(state.cursor - 1);
        case Key::rightArrow: return move(state.cursor + 1);
        case Key::home:
        // Up and down do not move by line: they go to the start and the end of the whole text, in
        // vertical fields as well.
        case Key::upArrow: return move(0);
        case Key::end:
        case Key::downArrow: return move(int(state.text.size()));
        case Key::character: {
            if (isShortcut(press, 'a')) {
                state.selectAll(int(state.text.size()));
                node.graph.requestFrame();
                return KeyPressResult::handled;
            }
            // A secure field skips this branch, so copy and cut never reach its text; pasting into
            // it still works.
            if (!secure && (isShortcut(press, 'c') || isShortcut(press, 'x'))) {
                copyToClipboard(state.text.mid(state.start(), state.end() - state.start()));
                if (isShortcut(press, 'x'))
                    replaceSelection(node, state, "");
                return KeyPressResult::handled;
            }
            if (isShortcut(press, 'v')) {
                insertText(node, clipboardText().toStdString());
                return KeyPressResult::handled;
            }
            // Key combinations the field has no use for are left to others instead of being typed
            // as characters.
            if (modifiers.command || modifiers.control)
                return KeyPressResult::ignored;
            if (press.characters.empty())
                return KeyPressResult::ignored;
            insertText(node, press.characters);
            return KeyPressResult::handled;
        }
        case Key::space: insertText(node, " "); return KeyPressResult::handled;
        default: return KeyPressResult::ignored;
        }
    }
    // Returns the whole text, not the excerpt, and bullets for a secure field. The casts are there
    // because reading the text may first have to refresh the node's state from the binding.
    std::optional<std::string> text(const Node& node) const override
    {
        return shown(const_cast<TextFieldPrimitive*>(this)->editorState(const_cast<Node&>(node)).text).toStdString();
    }
    std::optional<std::string> accessibilityLabel(const Node&) const override { return placeholder; }
    std::optional<PointerStyle> pointerStyle(const Node&, Point) const override { return PointerStyle::horizontalText; }
};

// Eight spokes 45 degrees apart, drawn at a fixed size of 16 by 16. The phase comes from the
// graph's clock, so the node keeps no state of its own.
struct SpinnerPrimitive final : Primitive {
    const char* kind() const override { return "ProgressView"; }
    Size sizeThatFits(Node&, ProposedSize) const override { return {16, 16}; }
    void place(Node&, Rect) const override {}
    void draw(Node& node, Painter& painter) const override
    {
        Rect bounds = painter.presented(node);
        QPainter& qt = painter.qt();
        int step = int(node.graph.now() * 12) % 8;
        QBrush brush = toBrush(ShapeStyle::foreground(), node.env, bounds);
        for (int i = 0; i < 8; ++i) {
            double angle = i * M_PI / 4;
            QColor color = brush.color();
            // Adding 8 keeps the remainder from going negative. At step 3 spoke 3 gives 0 and is
            // faintest at 0.25, while spoke 2 gives (2 - 3 + 8) % 8 = 7 and is fully opaque; the
            // others lie evenly in between.
            color.setAlphaF(float(0.25 + 0.75 * (((i - step + 8) % 8) / 7.0)));
            QPen pen(color, bounds.width / 9, Qt::SolidLine, Qt::RoundCap);
            qt.setPen(pen);
            double cx = bounds.midX(), cy = bounds.midY(), r1 = bounds.width * 0.22, r2 = bounds.width * 0.45;
            qt.drawLine(QPointF(cx + r1 * std::cos(angle), cy + r1 * std::sin(angle)),
                        QPointF(cx + r2 * std::cos(angle), cy + r2 * std::sin(angle)));
        }
    }
};

} // namespace

} // namespace detail

using namespace detail;

View Button(std::function<void()> action, View label)
{
    auto primitive = std::make_shared<ButtonPrimitive>();
    primitive->action = std::move(action);
    primitive->label = std::move(label);
    return View(primitive);
}

View Button(std::string title, std::function<void()> action)
{
    return Button(std::move(action), Text(std::move(title)));
}

View PlainButtonStyle::makeBody(const ButtonConfiguration& configuration) const
{
    return configuration.label;
}

namespace {

// A bordered button's face follows the colour scheme, as its label's colour does: light labels on a
// light face could not be read.
struct BorderedButtonFace {
    View label;
    bool isPressed;
    bool isEnabled;

    // makeBody is not given the environment, so the colour scheme is read here, when the view is
    // built in its place. Pressing lightens a dark face from 0.3 to 0.4 and darkens a light one
    // from 0.92 to 0.82.
    View body(ViewContext& context) const
    {
        const bool dark = context.env<ColorSchemeKey>() == ColorScheme::dark;
        const Color fill = dark ? Color::grey(isPressed ? 0.4 : 0.3) : Color::grey(isPressed ? 0.82 : 0.92);
        return label.padding(EdgeInsets{4, 10, 4, 10})
            .background(RoundedRectangle(6).fill(fill))
            .overlay(RoundedRectangle(6).strokeBorder(Color::grey(dark ? 0.45 : 0.75), 0.5))
            .opacity(isEnabled ? 1 : 0.5);
    }
};

} // namespace

View BorderedButtonStyle::makeBody(const ButtonConfiguration& configuration) const
{
    return View(BorderedButtonFace{configuration.label, configuration.isPressed, configuration.isEnabled});
}

View TextField(std::string placeholder, Binding<std::string> text, Axis axis)
{
    auto primitive = std::make_shared<TextFieldPrimitive>();
    primitive->placeholder = std::move(placeholder);
    primitive->binding = std::move(text);
    primitive->axis = axis;
    return View(primitive);
}

// Both settings are needed: without the vertical axis the text would not wrap and Return would not
// break the line, whatever the editor flag says.
View TextEditor(Binding<std::string> text)
{
    auto primitive = std::make_shared<TextFieldPrimitive>();
    primitive->binding = std::move(text);
    primitive->axis = Axis::vertical;
    primitive->editor = true;
    return View(primitive);
}

// The axis stays horizontal, so a secure field is always one line and scrolls sideways.
View SecureField(std::string placeholder, Binding<std::string> text)
{
    auto primitive = std::make_shared<TextFieldPrimitive>();
    primitive->placeholder = std::move(placeholder);
    primitive->binding = std::move(text);
    primitive->secure = true;
    return View(primitive);
}

namespace {

// The switch: its track takes the tint in effect while on.
struct ToggleSwitch {
    std::string label;
    Binding<bool> isOn;

    View body(ViewContext& context) const
    {
        const bool on = isOn.get();
        // The knob is 18 wide with a padding of 2 on each side, which fills the track's height of
        // 22 exactly; the alignment alone moves it from one end to the other.
        View knob =
            Circle().fill(Color::white).frame({.width = 18, .height = 18}).shadow(Color::black.opacity(0.2), 1, 0, 1);
        const Color onColor = context.env<TintKey>().value_or(Color::rgb(0, 0.48, 1));
        View track = ZStack({.alignment = on ? Alignment::trailing : Alignment::leading},
                            {Capsule().fill(on ? onColor : Color::grey(0.8)), knob.padding(2)})
                         .frame({.width = 36, .height = 22});
        // The action reads the binding at the moment of the press instead of using `on`, which may
        // be out of date by then. It holds its own copy of the binding, so it does not depend on
        // this struct staying alive.
        return Button([isOn = isOn] { isOn.set(!isOn.get()); }, HStack({Text(label), track}))
            .buttonStyle(PlainButtonStyle{})
            .focusable()
            .accessibilityLabel(label)
            .accessibilityAddTraits(AccessibilityTrait::isToggle)
            .accessibilityValue(on ? "on" : "off");
    }
};

} // namespace

View Toggle(std::string label, Binding<bool> isOn)
{
    return ToggleSwitch{std::move(label), std::move(isOn)};
}

// Lays out a menu's items and gives them the action that closes it. Whatever is built on Button
// picks that action up, so a Toggle among the items closes the menu as well.
View detail::menuContent(const std::vector<View>& items, Binding<bool> isOpen)
{
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, items)
        .padding(6)
        .environment<MenuDismissKey>([isOpen] { isOpen.set(false); })
        .buttonStyle(PlainButtonStyle{});
}

namespace {

// Whether the menu is open lives in the view's state under "open", shared by three users: the
// button flips it, the presentation reads it, and both dismissal and the items' closing action set
// it to false.
struct MenuButton {
    View label;
    std::vector<View> items;
    View body(ViewContext& ctx) const
    {
        Binding<bool> open = ctx.state<bool>("open", false);
        View content = detail::menuContent(items, open);
        View button = Button([open] { open.set(!open.get()); }, label).buttonStyle(PlainButtonStyle{});
        return presentationView(
            button, Presentation::Kind::menu, [open] { return open.get(); }, nullptr, [open] { open.set(false); },
            [content] { return content; });
    }
};

struct PickerView {
    std::string label;
    Binding<std::string> selection;
    std::vector<View> options;
    View body(ViewContext& context) const
    {
        if (PickerStyle style = context.env<PickerStyleKey>(); style != PickerStyle::menu)
            return pickerInPlace(label, selection, options, style);
        // The closed picker shows the option whose tag equals the selection. When none matches it
        // shows the selection's own text, and no row is ticked.
        std::string current = selection.get();
        View shown = Text(current);
        std::vector<View> rows;
        for (const auto& option : options) {
            std::string tag = tagOf(option).value_or("");
            if (tag == current)
                shown = option;
            auto sel = selection;
            // The checkmark is made transparent rather than left out, so it keeps its space and
            // the options line up whichever one is chosen.
            rows.push_back(
                Button([sel, tag] { sel.set(tag); },
                       HStack({.spacing = 4}, {SystemImage("checkmark").opacity(tag == current ? 1 : 0), option}))
                    .accessibilityLabel(tag));
        }
        return Menu(HStack({.spacing = 4}, {shown, SystemImage("chevron.down").font(Font::system(9))}), std::move(rows))
            .accessibilityLabel(label)
            .accessibilityValue(current);
    }
};

} // namespace

View Menu(View label, std::vector<View> items)
{
    return MenuButton{std::move(label), std::move(items)};
}

View Picker(std::string label, Binding<std::string> selection, std::vector<View> options)
{
    return PickerView{std::move(label), std::move(selection), std::move(options)};
}

// Wraps the number as text so that the string picker does the work. Since the current option is
// found by comparing strings, tags have to be spelled as std::to_string writes them: 7 matches "7"
// but not "07".
View Picker(std::string label, Binding<int> selection, std::vector<View> options)
{
    Binding<std::string> text([selection] { return std::to_string(selection.get()); },
                              [selection](std::string choice) {
                                  // std::stoi throws both for text with no number and for a number
                                  // too large for int; either way the selection stays as it was.
                                  try {
                                      selection.set(std::stoi(choice));
                                  } catch (const std::exception&) {
                                      // a tag that is not a number chooses nothing
                                  }
                              });
    return Picker(std::move(label), std::move(text), std::move(options));
}

View ProgressView()
{
    return View(std::make_shared<SpinnerPrimitive>());
}

View Label(std::string title, std::string systemImage)
{
    return HStack({.spacing = 6}, {SystemImage(std::move(systemImage)), Text(std::move(title))});
}

namespace detail {

namespace {

// The field of an alert that asks for text: it takes the keyboard focus as the alert opens, and
// Return in it presses the alert's default button.
struct AlertField {
    AlertTextField field;
    std::function<void()> submit;
    View body(ViewContext& context) const
    {
        // The state starts as true, so the field asks for the focus as soon as it appears; after
        // that it follows the focus through the binding.
        const Binding<bool> focus = context.state<bool>("focus", true);
        return TextField(field.placeholder, field.text)
            .font(Font::system(12))
            .padding(EdgeInsets{.top = 4, .leading = 6, .bottom = 4, .trailing = 6})
            .background(RoundedRectangle(5).strokeBorder(Color::gray.opacity(0.6), StrokeStyle{1}))
            .focused(focus)
            .onSubmit(submit)
            .multilineTextAlignment(TextAlignment::leading);
    }
};

} // namespace

View alertContent(const std::string& title, const std::string& message, const std::vector<AlertButton>& buttons,
                  Binding<bool> isPresented, const std::optional<AlertTextField>& field)
{
    std::vector<View> row;
    std::function<void()> press;
    for (const auto& button : buttons) {
        auto action = button.action;
        auto pressed = [isPresented, action] {
            // The alert is closed before the action runs, so an action that presents it again is
            // not overruled by this line.
            isPresented.set(false);
            if (action)
                action();
        };
        // Return in the field presses the first button that is not a cancel button: with Cancel
        // and Delete in that order it presses Delete. When there are only cancel buttons, or none,
        // Return just closes the alert.
        if (!press && button.role != ButtonRole::cancel)
            press = pressed;
        row.push_back(Button(pressed, Text(button.label)).buttonStyle(BorderedButtonStyle{}));
    }
    // A message taller than the window scrolls between the title and the buttons, which stay in view.
    const auto messageText = [&message] { return Text(message).font(Font::system(11)); };
    std::vector<View> items{
        Text(title).font(Font::system(13, Font::Weight::bold)),
        If(!message.empty(), ViewThatFits({messageText(), ScrollView(messageText())}, false, true))};
    if (field)
        items.push_back(View(AlertField{*field, press ? press : [isPresented] { isPresented.set(false); }}));
    // The buttons are added last, so a text field, if there is one, stands between the message and
    // them.
    items.push_back(HStack({.spacing = 8}, std::move(row)));
    return VStack({.spacing = 10}, std::move(items))
        .multilineTextAlignment(TextAlignment::center)
        .padding(16)
        .frame({.width = 260});
}

} // namespace detail

} // namespace tarvik::views
