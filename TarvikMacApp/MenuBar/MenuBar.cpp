/*
 * Puts the application's item in the desktop's tray and carries out what its menu asks. `show`
 * stores the two operations and builds the item once; the menu's actions call back into this
 * object, which runs the stored operations after its own part. The picture comes from a bundled
 * image turned into RGBA bytes, reduced to a silhouette and scaled for the tray. The one shared
 * instance holds the state, so `remove` has to run while the application still exists.
 */
#include "TarvikMacApp/MenuBar/MenuBar.hpp"

#include "TarvikMacApp/MenuBar/MenuBarSilhouette.hpp"
#include "TarvikServices/Bundle/UIBundle.hpp"
#include "TarvikViews/LoadedImage.hpp"
#include "TarvikViews/StatusItem.hpp"
#include "TarvikViews/View.hpp"

#include <QColorSpace>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QWindow>

#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

using tarvik::views::StatusItem;
using tarvik::views::StatusMenuItem;
using tarvik::views::View;

namespace {

// Panels, pop-ups and frameless windows (the companion) never take the main window's place.
bool canBecomeMainWindow(const QWindow& window)
{
    // A window without a platform handle was never created, so opening the application does not
    // bring up windows that have not been shown yet.
    const Qt::WindowType type = window.type();
    return (type == Qt::Window || type == Qt::Dialog) && !window.flags().testFlag(Qt::FramelessWindowHint) &&
           window.handle() != nullptr;
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares StatusItem,
// and the unique_ptr needs the whole type to delete it.
TarvikMenuBar::TarvikMenuBar() = default;
TarvikMenuBar::~TarvikMenuBar() = default;

TarvikMenuBar& TarvikMenuBar::shared()
{
    static TarvikMenuBar menuBar;
    return menuBar;
}

void TarvikMenuBar::show(std::function<void()> onOpen, std::function<void()> onPet)
{
    this->onOpen = std::move(onOpen);
    this->onPet = std::move(onPet);
    // The operations above are replaced even when the item exists. The menu reads them through
    // `this` when clicked, so it needs no rebuilding.
    if (item)
        return;
    auto statusItem = std::make_unique<StatusItem>();
    statusItem->setImage(icon(), true);
    statusItem->setToolTip("ViruviRedaro");
    statusItem->setMenu({
        {.title = "Open ViruviRedaro", .action = [this] { openWindow(); }},
        {.title = "Desktop companion", .action = [this] { togglePet(); }},
        StatusMenuItem::separator(),
        // Quitting closes the windows first, as the window manager's close does.
        {.title = "Quit ViruviRedaro", .action = [] { quit(); }, .keyEquivalent = quitKey},
    });
    statusItem->show();
    // Kept only once fully set up, since a set `item` makes later calls return early.
    item = std::move(statusItem);
}

void TarvikMenuBar::quit()
{
    QCoreApplication::quit();
}

// The item goes first, because its menu's actions point at this object; then whatever the
// operations captured is released. A later `show` builds a new item.
void TarvikMenuBar::remove()
{
    item.reset();
    onOpen = nullptr;
    onPet = nullptr;
}

void TarvikMenuBar::openWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!canBecomeMainWindow(*window))
            continue;
        // Clears only the minimized bit, so a maximized window comes back maximized.
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->requestActivate();
    }
    if (onOpen)
        onOpen();
}

void TarvikMenuBar::togglePet()
{
    if (onPet)
        onPet();
}

std::optional<View> TarvikMenuBar::icon()
{
    const auto file = TarvikUIBundle::tarvikUI().resource("agent-ambrel", "png");
    if (!file)
        return std::nullopt;
    QImage mascot(QString::fromStdString(file->string()));
    if (mascot.isNull())
        return std::nullopt;
    // The silhouette tells dark from bright by channel values, so a tagged picture is brought to
    // sRGB before its bytes are read.
    if (mascot.colorSpace().isValid())
        mascot.convertToColorSpace(QColorSpace::SRgb);
    // This matches the layout RgbaPicture promises: four bytes R, G, B, A, premultiplied.
    mascot.convertTo(QImage::Format_RGBA8888_Premultiplied);

    tarvik::RgbaPicture picture{mascot.width(), mascot.height(), {}};
    picture.bytes.resize(std::size_t(picture.width) * std::size_t(picture.height) * 4);
    const auto rowBytes = std::size_t(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(picture.bytes.data() + std::size_t(y) * rowBytes, mascot.constScanLine(y), rowBytes);
    const auto silhouette = tarvik::MenuBarSilhouette::of(picture);
    if (!silhouette)
        return std::nullopt;

    const QImage shape(silhouette->picture.bytes.data(), silhouette->picture.width, silhouette->picture.height,
                       qsizetype(silhouette->picture.width) * 4, QImage::Format_RGBA8888_Premultiplied);
    // Scaled once, smoothly, to twice its size in points: the tray draws the face at that scale.
    constexpr double drawnScale = 2;
    // The point width already carries the aspect, so both sides are given outright: a silhouette
    // of 100 by 50 pixels is 40 points wide at 20 high and is drawn at 80 by 40.
    auto drawn = std::make_shared<const QImage>(shape.scaled(int(silhouette->pointWidth * drawnScale),
                                                             int(tarvik::MenuBarSilhouette::pointHeight * drawnScale),
                                                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return tarvik::views::LoadedImage(std::move(drawn), drawnScale).view();
}
