/*
 * Walks one theme change through the whole window: a tap in the settings sheet must reach the
 * model's record, the library on disk, the application palette and the rendered pixels. The window
 * and the test share one model, so the test reads back what the tap wrote.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/Entry/MacWindowContent.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikMacApp/Model/ComputerTesting.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

using namespace tarvik::views;
using tarvik::testing::writeRender;

TEST(AppearanceInWindow, AThemeChosenInTheSheetIsStoredAndRestylesTheWindowAtOnce)
{
    tarvik::testing::TarvikHome home;
    tarvik::ManualClock clock;
    ComputerModelHarness harness{clock};
    TestHost host(View(TarvikMacWindowContent{harness.model.get(), [] {}}), {1240, 800});
    harness.model->auth.setStage(TarvikOrbAuth::Stage::signedIn("ada@example.com"));
    harness.model->showsSettings.set(true);
    // The signed-in stage and the sheet flag are set before this frame, so the taps below find the
    // sheet's texts laid out.
    host.frame();
    host.find(text("Appearance")).tap();
    host.find(text("Black")).tap();

    EXPECT_EQ(harness.model->library.peek().settings.theme, TarvikMacTheme(TarvikMacTheme::Case::black));
    // Flushed before loading, so that the load reads a library that already holds the choice.
    harness.model->flushLibrary();
    EXPECT_EQ(TarvikMacLibraryStore::load(harness.model->libraryURL.peek()).settings.theme,
              TarvikMacTheme(TarvikMacTheme::Case::black));
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(30, 30, 32))
        << "the application's own panels turn dark";
    host.setScale(2);
    const QImage image = host.render();
    // The sheet stands on the new ground, pure black; its "Close" sits at the bottom left.
    const Rect close = host.find(text("Close")).frame();
    // Four points left of and below the word misses its ink and hits bare ground.
    EXPECT_EQ(tarvik::testing::pixelAt(image, close.x - 4, close.maxY() + 4, 2), QColor(Qt::black));
    writeRender(host, "appearance-in-window-black");

    host.find(text("Light")).tap();
    EXPECT_EQ(harness.model->library.peek().settings.theme, TarvikMacTheme(TarvikMacTheme::Case::light));
}
