/*
 * Tests the menu bar item without clicking a real tray: menu entries are read from the status item
 * and their actions called directly, while openWindow is run against real windows made with
 * WindowHost. Window changes go through Qt's event queue, so that test processes events before it
 * reads visibility or focus. The last test draws the item's face into an image and compares its
 * pixels with the desktop's palette.
 */
#include "TarvikMacApp/MenuBar/MenuBar.hpp"

#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/StatusItem.hpp"
#include "TarvikViews/Views.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarvik::views::StatusMenuItem;

namespace {

// Turns each entry into one string so that a whole menu can be compared at once. A separator
// becomes a dash, and an entry titled "Quit ViruviRedaro" with the key "q" becomes "Quit
// ViruviRedaro Ctrl+q".
std::vector<std::string> menuBarEntries(const std::vector<StatusMenuItem>& menu)
{
    std::vector<std::string> entries;
    for (const StatusMenuItem& entry : menu)
        entries.push_back(entry.isSeparator
                              ? "—"
                              : entry.title + (entry.keyEquivalent.empty() ? "" : " Ctrl+" + entry.keyEquivalent));
    return entries;
}

} // namespace

TEST(TarvikMenuBar, ShowsOneItemWhoseMenuRunsTheLatestOperations)
{
    TarvikMenuBar menuBar;
    // No status item exists until the first show, so callers must expect null before it.
    EXPECT_EQ(menuBar.statusItem(), nullptr);
    std::vector<std::string> performed;
    menuBar.show([&] { performed.push_back("open 1"); }, [&] { performed.push_back("pet 1"); });
    const auto* item = menuBar.statusItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->toolTip(), "ViruviRedaro");
    EXPECT_TRUE(item->hasImage()) << "the mascot's silhouette";
    EXPECT_TRUE(item->isTemplate());
    EXPECT_EQ(menuBarEntries(item->menu()),
              (std::vector<std::string>{"Open ViruviRedaro", "Desktop companion", "—", "Quit ViruviRedaro Ctrl+q"}));

    menuBar.show([&] { performed.push_back("open 2"); }, [&] { performed.push_back("pet 2"); });
    ASSERT_EQ(menuBar.statusItem(), item) << "a later show keeps the item it made";
    ASSERT_EQ(item->menu().size(), 4U);
    // Entry 1 is the companion and entry 0 opens the window, so these calls run the second
    // operation twice and then the first, both from the later show.
    item->menu()[1].action();
    item->menu()[1].action();
    item->menu()[0].action();
    EXPECT_EQ(performed, (std::vector<std::string>{"pet 2", "pet 2", "open 2"}));
}

// Every window that can be the main one comes forward, a closed or minimised one too, and the last
// of them takes the focus; the frameless companion stays as it is.
TEST(TarvikMenuBar, OpenBringsTheMainWindowsForward)
{
    using namespace tarvik::views;
    WindowHost main(Text("main"), {.title = "ViruviRedaro"});
    WindowHost companion(
        Text("companion"),
        {.title = "Companion", .level = WindowLevel::floating, .borderless = true, .transparentBackground = true});
    WindowHost other(Text("other"), {.title = "Other"});
    // All three are shown first, so that hiding and minimising below start from a window that is
    // really up.
    for (WindowHost* host : {&main, &companion, &other})
        host->show();
    main.window()->hide();
    companion.window()->hide();
    other.window()->showMinimized();
    QCoreApplication::processEvents();

    int opened = 0;
    TarvikMenuBar menuBar;
    menuBar.show([&] { ++opened; }, [] {});
    menuBar.openWindow();
    QCoreApplication::processEvents();
    // Besides raising the windows, openWindow runs the open operation given to show, once.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(main.window()->isVisible());
    EXPECT_TRUE(other.window()->isVisible());
    EXPECT_FALSE(other.window()->windowStates().testFlag(Qt::WindowMinimized));
    EXPECT_FALSE(companion.window()->isVisible());
    EXPECT_EQ(QGuiApplication::focusWindow(), other.window());
}

// The mascot's face as the tray shows it at scale 2: 20 points high, its body in the desktop's text
// colour, kept as a render to look at.
TEST(TarvikMenuBar, TheTrayFaceIsTheMascotsSilhouetteInTheTextColour)
{
    TarvikMenuBar menuBar;
    menuBar.show([] {}, [] {});
    const QImage face = menuBar.statusItem()->face(2);
    ASSERT_EQ(face.height(), 40);
    EXPECT_GT(face.width(), 20);
    // Reading rgb() leaves the alpha out, here and for the pixel below, so the comparison is of
    // colour alone.
    const QRgb text = QGuiApplication::palette().color(QPalette::WindowText).rgb();
    int opaque = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x) {
            const QColor pixel = face.pixelColor(x, y);
            // Softened edge pixels are neither compared nor counted.
            if (pixel.alpha() < 255)
                continue;
            ++opaque;
            EXPECT_EQ(pixel.rgb(), text) << x << "," << y;
        }
    // Without this count an empty face would pass, since the loop would have compared nothing. A
    // face 50 by 40 pixels needs more than 500 opaque ones.
    EXPECT_GT(opaque, face.width() * face.height() / 4);
    ASSERT_TRUE(face.save(QString::fromStdString(tarvik::testing::renderPath("menubar-face"))));
}
