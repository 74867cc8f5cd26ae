#include "TarvikViews/WindowHost.hpp"

#include "TarvikViews/ApplicationCommand.hpp"
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/Internal/Controls/DesktopEvents.hpp"
#include "TarvikViews/Internal/Desktop/AccessibilityExport.hpp"
#include "TarvikViews/Internal/Desktop/EveryDesktop.hpp"
#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Input/DragAndDrop.hpp"
#include "TarvikViews/Internal/Presentation/SceneRenderer.hpp"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <future>

namespace tarvik::views {

namespace {

Key keyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape: return Key::escape;
    case Qt::Key_Return:
    case Qt::Key_Enter: return Key::returnKey;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return Key::tab; // Shift-Tab arrives as Backtab, with Shift held
    case Qt::Key_Space: return Key::space;
    case Qt::Key_Backspace: return Key::deleteBackward;
    case Qt::Key_Delete: return Key::deleteForward;
    case Qt::Key_Up: return Key::upArrow;
    case Qt::Key_Down: return Key::downArrow;
    case Qt::Key_Left: return Key::leftArrow;
    case Qt::Key_Right: return Key::rightArrow;
    case Qt::Key_Home: return Key::home;
    case Qt::Key_End: return Key::end;
    case Qt::Key_Menu: return Key::menu;
    case Qt::Key_F10: return Key::f10;
    default: return Key::character;
    }
}

KeyModifiers modifiersOf(Qt::KeyboardModifiers mods)
{
    // Control plays the part of the Command key, Meta that of Control.
    return {bool(mods & Qt::ShiftModifier), bool(mods & Qt::MetaModifier), bool(mods & Qt::AltModifier),
            bool(mods & Qt::ControlModifier)};
}

Qt::CursorShape cursorOf(PointerStyle style)
{
    switch (style) {
    case PointerStyle::arrow: return Qt::ArrowCursor;
    case PointerStyle::horizontalText: return Qt::IBeamCursor;
    case PointerStyle::link: return Qt::PointingHandCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace

// The small popup that shows a view's help text below the pointer. Outside the unnamed namespace
// because the window holds one, and a unity build would otherwise warn about the member's linkage.
class TooltipPopup final : public QRasterWindow {
public:
    explicit TooltipPopup(QWindow* owner)
    {
        setFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        setTransientParent(owner);
    }

    const QString& text() const { return m_text; }

    void showText(const QString& text, QPoint pointer)
    {
        m_text = text;
        const QSizeF textSize = QFontMetricsF(m_font).size(0, text);
        const QSize size(int(std::ceil(textSize.width() + 2 * horizontalPadding)),
                         int(std::ceil(textSize.height() + 2 * verticalPadding)));
        QRect area(pointer + QPoint(0, belowPointer), size);
        if (QScreen* windowScreen = screen()) {
            const QRect available = windowScreen->availableGeometry();
            area.moveLeft(std::clamp(area.left(), available.left(),
                                     std::max(available.left(), available.right() - size.width())));
            if (area.bottom() > available.bottom())
                area.moveBottom(pointer.y() - 4);
        }
        setGeometry(area);
        show();
        update();
    }

    void hideText()
    {
        m_text.clear();
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF bounds(0.5, 0.5, width() - 1, height() - 1);
        painter.fillRect(QRect(0, 0, width(), height()), QColor(246, 246, 246));
        painter.setPen(QPen(QColor(0, 0, 0, 70), 1));
        painter.drawRect(bounds);
        painter.setPen(QColor(30, 30, 30));
        painter.setFont(m_font);
        painter.drawText(bounds, Qt::AlignCenter, m_text);
    }

private:
    static constexpr double horizontalPadding = 6;
    static constexpr double verticalPadding = 3;
    static constexpr int belowPointer = 20;
    QFont m_font = detail::toQFont(Font::system(11));
    QString m_text;
};

namespace {

void applyPanelOptions(QWindow& window, const WindowOptions& options)
{
    if (options.level == WindowLevel::floating)
        window.setFlags(window.flags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    if (options.borderless)
        window.setFlag(Qt::FramelessWindowHint);
    if (!options.takesFocus)
        window.setFlag(Qt::WindowDoesNotAcceptFocus);
    if (options.transparentBackground) {
        QSurfaceFormat format = window.format();
        format.setAlphaBufferSize(8);
        window.setFormat(format);
    }
    if (options.position)
        window.setPosition(int(options.position->x), int(options.position->y));
    if (options.onEveryDesktop)
        detail::showOnEveryDesktop(window);
}

} // namespace

class WindowHost::Window final : public QRasterWindow {
public:
    // The window pumps the application's main queue, so that work a worker thread posts there runs
    // while the window is up, beside the views' own posts and timers.
    Window(View root, WindowOptions options)
        : m_graph(std::move(root), withFilePanels(options.environment), &MainQueue::shared()), m_tooltip(this)
    {
        setTitle(QString::fromStdString(options.title));
        resize(int(options.defaultSize.width), int(options.defaultSize.height));
        setMinimumSize(QSize(int(options.minimumSize.width), int(options.minimumSize.height)));
        setFlag(Qt::WindowType::Window);
        applyPanelOptions(*this, options);
        detail::exportAccessibility(*this, m_graph);
        m_transparent = options.transparentBackground;
        m_firstImage = std::async(std::launch::async, [pixels = pixelSize(devicePixelRatio())] {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        });
        m_timer.setInterval(16);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_graph.onNeedsFrame = [this] { update(); };
        m_clock.start();
        m_timer.start();
    }

    detail::Graph& graph() { return m_graph; }

    // The application's accessible object lists its windows through their roots; a plain window
    // has none, and assistive technologies walking from the application would miss this one.
    QAccessibleInterface* accessibleRoot() const override
    {
        return QAccessible::queryAccessibleInterface(const_cast<Window*>(this));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        frame();
        // The scene keeps its own image between frames, so a change repaints only what it touched.
        double scale = devicePixelRatio();
        const QSize pixels = pixelSize(scale);
        if (m_image.size() != pixels) {
            if (m_firstImage.valid())
                m_image = m_firstImage.get();
            if (m_image.size() != pixels)
                m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        }
        m_renderer.render(m_graph, m_image, scale);
        // A frame drawn while an animation runs shows it short of its end, and only a later frame
        // shows the end: that one is owed until it is drawn, however long the main thread is held
        // up before the next tick (a loaded machine, another program holding the X server).
        m_owesFrame = m_graph.isAnimating();
        QPainter painter(this);
        if (m_transparent)
            painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(0, 0, width(), height()), m_transparent ? Qt::transparent : Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QRectF(0, 0, pixels.width() / scale, pixels.height() / scale), m_image);
        detail::accessibilityChanged(*this);
        updateTooltip();
    }
    void resizeEvent(QResizeEvent*) override { update(); }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::RightButton) {
            detail::openContextMenu(m_graph, point(event->position()));
            update();
            return;
        }
        m_graph.pointerDown(point(event->position()), modifiersOf(event->modifiers()));
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_graph.pointerUp(point(event->position()));
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_pointer = event->globalPosition().toPoint();
        m_graph.pointerMove(point(event->position()));
        updateCursor();
        update();
    }
    void wheelEvent(QWheelEvent* event) override
    {
        QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 4.0
                                                     : QPointF(event->pixelDelta());
        m_graph.scroll(point(event->position()), -delta.x(), -delta.y());
        update();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        KeyPress press;
        press.key = keyOf(event->key());
        press.characters = event->text().toStdString();
        press.modifiers = modifiersOf(event->modifiers());
        // With Control held the text is a control character; shortcuts name the letter.
        if (press.modifiers.command && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            press.characters = std::string(1, char('a' + (event->key() - Qt::Key_A)));
        if (press.key == Key::character && press.characters.empty())
            return;
        if (press.key == Key::character && !press.characters.empty() &&
            static_cast<unsigned char>(press.characters[0]) < 0x20 &&
            !(press.modifiers.command || press.modifiers.control))
            return;
        // The application's own commands come first, whatever has the focus.
        if (ApplicationCommand::run(press))
            return;
        m_graph.keyPress(press);
        update();
    }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Leave) {
            m_graph.pointerExit();
            updateCursor();
            update();
            return true;
        }
        if (event->type() == QEvent::InputMethod) {
            auto* inputMethod = static_cast<QInputMethodEvent*>(event);
            if (!inputMethod->commitString().isEmpty())
                m_graph.insertText(inputMethod->commitString().toStdString());
            m_graph.setPreedit(inputMethod->preeditString().toStdString());
            update();
            return true;
        }
        if (event->type() == QEvent::InputMethodQuery) {
            auto* query = static_cast<QInputMethodQueryEvent*>(event);
            query->setValue(Qt::ImEnabled, m_graph.focused() != nullptr);
            query->accept();
            return true;
        }
        if (detail::handleOutsideDrag(m_graph, m_outsideDrag, *event)) {
            update();
            return true;
        }
        return QRasterWindow::event(event);
    }

private:
    static Point point(QPointF position) { return {position.x(), position.y()}; }
    QSize pixelSize(double scale) const { return {int(std::ceil(width() * scale)), int(std::ceil(height() * scale))}; }

    void frame()
    {
        double scale = devicePixelRatio();
        if (m_graph.environment().get<DisplayScaleKey>() != scale)
            m_graph.setEnvironment(m_graph.environment().with<DisplayScaleKey>(scale));
        m_graph.runPending();
        double now = m_clock.elapsed() / 1000.0;
        if (now > m_graph.now())
            m_graph.advance(now - m_graph.now());
        for (int i = 0; i < 4; ++i) {
            m_graph.update();
            m_graph.layout({double(width()), double(height())});
            if (!m_graph.needsUpdate())
                break;
        }
    }

    void tick()
    {
        const bool ran = m_graph.runPending();
        double now = m_clock.elapsed() / 1000.0;
        if (now > m_graph.now())
            m_graph.advance(now - m_graph.now());
        // A window that is not on screen (minimised, hidden) draws nothing, so the views that
        // redraw every frame ask for no more frames until it is back.
        if (isExposed() && (ran || m_graph.needsUpdate() || m_graph.isAnimating() || m_owesFrame))
            update();
    }

    void updateCursor() { setCursor(cursorOf(m_graph.pointerStyle())); }

    void updateTooltip()
    {
        const std::optional<std::string> shown = m_graph.shownTooltip();
        if (!shown) {
            if (m_tooltip.isVisible())
                m_tooltip.hideText();
            return;
        }
        const QString text = QString::fromStdString(*shown);
        if (!m_tooltip.isVisible() || m_tooltip.text() != text)
            m_tooltip.showText(text, m_pointer);
    }

    detail::Graph m_graph;
    bool m_owesFrame = false;
    detail::SceneRenderer m_renderer;
    QImage m_image;
    // The image of the first frame, made and filled on a thread of its own while the window is set
    // up and shown: on some machines the first touch of megabytes of fresh memory costs the first
    // frame more than drawing it.
    std::future<QImage> m_firstImage;
    QTimer m_timer;
    QElapsedTimer m_clock;
    TooltipPopup m_tooltip;
    QPoint m_pointer;
    detail::DropTracker m_outsideDrag;
    bool m_transparent = false;
};

WindowHost::WindowHost(View root, WindowOptions options)
    : m_window(std::make_unique<Window>(std::move(root), std::move(options)))
{}

WindowHost::~WindowHost() = default;

void WindowHost::show()
{
    m_window->show();
}

void WindowHost::setTitle(const std::string& title)
{
    m_window->setTitle(QString::fromStdString(title));
}

detail::Graph& WindowHost::graph()
{
    return m_window->graph();
}

QWindow* WindowHost::window()
{
    return m_window.get();
}

} // namespace tarvik::views
