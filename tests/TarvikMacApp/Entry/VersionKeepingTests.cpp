/*
 * Follows an app document from a change on disk to a choice between its versions. The first test
 * rewrites a package file and checks which changes the watch hands over, each with the brief kept
 * for those bytes. The second gives one store and one history to a play window, then taps through
 * the strip and its sheet to change the document being played. Documents differ only in their
 * tagline, so comparing them tells the versions apart. The watch test has to pump events between
 * its writes, while the window test moves a test host forward by frames and advanced time.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/AppWindows/PackageWatch.hpp"
#include "TarvikMacApp/AppWindows/PlayAppWindow.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/AppDocument/AppPackage.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <vector>

namespace versionKeepingTests {

using namespace tarvik::views;

// Lets Qt's file events and the main queue run until `done` holds, for at most 20 seconds.
bool runUntil(const std::function<bool()>& done)
{
    // A steady clock keeps the limit at 20 seconds even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        tarvik::MainQueue::shared().waitAndDrain(std::chrono::milliseconds(20));
    }
    // Asks once more, so a condition met by the last round of events counts although the deadline
    // has passed.
    return done();
}

// Lets them run for a while, for events that should bring nothing.
void pumpFor(std::chrono::milliseconds span)
{
    // There is no early exit: that nothing arrives can only be shown by waiting out the whole
    // span.
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        tarvik::MainQueue::shared().waitAndDrain(std::chrono::milliseconds(20));
    }
}

TarvikAppDocument salonWithTagline(const std::string& tagline)
{
    TarvikAppDocument salon = TarvikAppExample::groomingSalon();
    salon.tagline = tagline;
    return salon;
}

TEST(PackageWatch, HandsEachNewDocumentOnceWithTheBriefThatMadeIt)
{
    const tarvik::testing::TarvikHome home;
    const auto package = home / "salon.tarvikapp";
    // The package exists before the watch starts. Since the first change expected below is
    // "revised", handing over these starting contents would fail the test.
    tarvik::writeAtomically(package, TarvikAppPackage::encode(salonWithTagline("first")));
    std::vector<TarvikPackageWatch::Change> seen;
    // The callback writes into `seen` by reference, so `seen` is declared first and outlives the
    // watch.
    TarvikPackageWatch watch(package, [&seen](TarvikPackageWatch::Change change) { seen.push_back(change); });

    // A build replaces the file by a rename, its brief kept first.
    const std::string revised = TarvikAppPackage::encode(salonWithTagline("revised"));
    // The brief is kept under the encoded text itself, so the same string must be used here and in
    // the write.
    TarvikPackageBriefs::keep(revised, "add a loyalty card");
    tarvik::writeAtomically(package, revised);
    // Stops the test here on failure, because `seen[0]` would read past the end of an empty
    // vector.
    ASSERT_TRUE(runUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0].document, salonWithTagline("revised"));
    EXPECT_EQ(seen[0].brief, "add a loyalty card");

    // The same bytes again, then a half-written edit, hand nothing; the finished edit, written in
    // place and made by no build, comes without a brief.
    tarvik::writeAtomically(package, revised);
    // The stream is a temporary, closed at the end of the statement, so the broken text is in the
    // file before the events are pumped.
    std::ofstream(package, std::ios::trunc) << "{\"name\": ";
    pumpFor(std::chrono::milliseconds(600));
    std::ofstream(package, std::ios::trunc) << TarvikAppPackage::encode(salonWithTagline("edited"));
    // Had the repeated bytes or the broken text been handed over, the second entry would not be
    // "edited" and the checks below would fail.
    ASSERT_TRUE(runUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1].document, salonWithTagline("edited"));
    EXPECT_EQ(seen[1].brief, std::nullopt);
    EXPECT_EQ(seen.size(), 2u);

    EXPECT_EQ(TarvikPackageBriefs::forPackage(home / "missing.tarvikapp"), std::nullopt);
    // The package now holds "edited", yet the brief is still found, because the lookup goes by the
    // text and not by the file.
    EXPECT_EQ(TarvikPackageBriefs::find(revised), "add a loyalty card");
}

TEST(PlayAppWindowVersions, TheStripOpensTheVersionsAndRunningOnePlaysItsDocument)
{
    const TarvikAppDocument first = salonWithTagline("first");
    const TarvikAppDocument second = salonWithTagline("second");
    // The preview shares the store and the history with the test, so what is changed through these
    // pointers shows in the window.
    auto store = std::make_shared<TarvikAppStore>(first);
    auto history = std::make_shared<TarvikVersionHistory>();
    const TarvikVersion kept = history->keep(first, "a grooming salon");
    EXPECT_EQ(tarvikVersionLine(kept), "Version 1.0 (1): a grooming salon");
    const View preview(TarvikPlayAppPreview{store, TarvikPreviewDevice::phone, nullptr,
                                            std::make_shared<TarvikPlayAppWindowActions>(), history});
    const Size size = TarvikPlayAppPreview::windowSize(TarvikPreviewDevice::phone);
    TestHost host(preview, size);
    EXPECT_FALSE(host.contains(id("versions.strip"))) << "one version has no strip";

    // Playing a document and keeping it as a version are separate steps: the store takes the new
    // document, the history the new row.
    store->replace(second, false);
    history->keep(second, "#ui add a loyalty card");
    host.frame();
    ASSERT_TRUE(host.contains(id("versions.strip")));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("versions.row.summary", {2, 1}))));
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        TestHost shown(preview, size, EnvironmentValues().with<ColorSchemeKey>(scheme));
        // The app comes in before it is looked at.
        shown.advance(0.05);
        shown.advance(1);
        tarvik::testing::writeRender(shown, std::string("play-window-versions-") +
                                                (scheme == ColorScheme::dark ? "dark" : "light"));
    }

    host.find(id("versions.strip")).tap();
    host.advance(1);
    // The brief was kept as "#ui add a loyalty card"; the row is expected to show it without the
    // leading "#ui".
    EXPECT_TRUE(host.contains(text("add a loyalty card · " + TarvikL10n::s("versions.time.now"))));
    tarvik::testing::writeRender(host, "play-window-versions-sheet");
    host.find(text("1.0 (1)")).tap();
    host.advance(1);
    EXPECT_EQ(store->document.peek(), first);
    EXPECT_FALSE(host.contains(text("1.0 (1)"))) << "running a version closes the sheet";
    const auto versions = history->versions();
    // Running an older version moves the current mark back to it and leaves the newer one in the
    // history.
    EXPECT_TRUE(versions[0].isCurrent);
    EXPECT_FALSE(versions[1].isCurrent);

    // Dismissing runs nothing.
    host.find(id("versions.strip")).tap();
    host.advance(1);
    host.find(label("Close")).tap();
    host.advance(1);
    EXPECT_FALSE(host.contains(text("1.0 (2)")));
    EXPECT_EQ(store->document.peek(), first);
}

} // namespace versionKeepingTests
