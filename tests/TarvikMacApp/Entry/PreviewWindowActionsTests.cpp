/*
 * Drives the app preview through its visible labels and checks which window actions it calls and
 * what it shows afterwards. A tap travels from the hosted view through a recording callback into a
 * WindowRecord, which the test reads once the view has moved on. The tests of the code sheet also
 * let the export do its work, wait for its posted result and, where it succeeds, look at the
 * folder on disk.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/AppWindows/PlayAppWindow.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace previewWindowActionsTests {

using namespace tarvik::views;

// Calls with an argument are kept in order, so a test can check the sequence as well as the
// number; calls without one are just counted.
struct WindowRecord {
    std::vector<bool> fullScreen;
    std::vector<std::filesystem::path> shown;
    int publish = 0, runOnDevice = 0;
};

// The callbacks hold the record by reference, so it must outlive every host that uses them. In the
// fixture it is a member, while the hosts are locals of the test bodies.
std::shared_ptr<TarvikPlayAppWindowActions> recording(WindowRecord& record)
{
    auto actions = std::make_shared<TarvikPlayAppWindowActions>();
    actions->setFullScreen = [&record](bool on) { record.fullScreen.push_back(on); };
    actions->showFolder = [&record](const std::filesystem::path& folder) { record.shown.push_back(folder); };
    actions->openWebPublishSheet = [&record] { ++record.publish; };
    actions->openRunOnDeviceSheet = [&record] { ++record.runOnDevice; };
    return actions;
}

class PreviewWindowActionsTest : public ::testing::Test {
protected:
    tarvik::testing::TarvikHome home;
    WindowRecord record;

    // The document is taken by value, so a test has to set its fields before this call; later
    // changes to its own copy do not reach the host.
    std::unique_ptr<TestHost> show(TarvikAppDocument document)
    {
        constexpr TarvikPreviewDevice phone = TarvikPreviewDevice::phone;
        auto host = std::make_unique<TestHost>(
            View(TarvikPlayAppPreview{std::make_shared<TarvikAppStore>(document), phone, nullptr, recording(record)}),
            TarvikPlayAppPreview::windowSize(phone));
        host->advance(0.05);
        host->advance(1);
        return host;
    }
};

TEST_F(PreviewWindowActionsTest, PreviewGoesFullScreenWithTheHUDAndEscapeOrAPullDownReturns)
{
    const auto shown = show(TarvikAppExample::habitTracker());
    TestHost& host = *shown;
    // Both rounds use the same host, so the second also shows that the preview opens again after
    // Escape has closed it. The record adds up over the rounds, which gives two pairs of true and
    // false and two device runs.
    for (const bool byEscape : {true, false}) {
        host.find(label("Preview")).tap();
        host.advance(0.5);
        EXPECT_TRUE(host.contains(label("Close preview")));
        EXPECT_TRUE(host.contains(label("Run on device")));
        EXPECT_FALSE(host.contains(label("Code")));
        EXPECT_EQ(host.findAll(text(tarvik::localizedName(TarvikPreviewDevice::phone))).size(), 1u)
            << "the device is named once";
        host.find(label("Run on device")).tap();
        if (byEscape) {
            host.press(Key::escape);
        } else {
            // Beside the plate, which takes its own presses.
            host.pointerDown({40, 20});
            // The pointer goes straight down from y 20 through 80 to 140 before it is released,
            // 120 units in all.
            host.pointerDrag({40, 80});
            host.pointerDrag({40, 140});
            host.pointerUp({40, 140});
        }
        host.advance(1);
        EXPECT_TRUE(host.contains(label("Code"))) << byEscape;
    }
    EXPECT_EQ(record.fullScreen, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(record.runOnDevice, 2);
}

TEST_F(PreviewWindowActionsTest, TheActionsRowFollowsThePlatformAndOpensThePublishSheetForTheWeb)
{
    TarvikAppDocument document = TarvikAppExample::habitTracker();
    document.platform = "web";
    const auto shown = show(document);
    shown->find(label("Publish")).tap();
    EXPECT_EQ(record.publish, 1);
    // The first host is still alive and both write to the same record, but each platform's button
    // raises a different counter: "web" offers Publish and "visionos" offers Run.
    document.platform = "visionos";
    const auto other = show(document);
    other->find(label("Run")).tap();
    EXPECT_EQ(record.runOnDevice, 1);
}

TEST_F(PreviewWindowActionsTest, CodeDownloadsTheProjectNamingForeignFilesAndBringsAChosenScreenUp)
{
    TarvikAppDocument document = TarvikAppExample::habitTracker();
    document.platform = "ios";
    // One source fits a SwiftUI project and the other does not, so the note has a file to name.
    document.sources = std::vector<TarvikSourceFile>{TarvikSourceFile("Sources/App/App.swift", "import SwiftUI\n"),
                                                     TarvikSourceFile("web/index.ts", "export {}\n")};
    const auto shown = show(document);
    TestHost& host = *shown;
    host.find(label("Code")).tap();
    host.advance(1);
    host.find(text("Download project")).tap();
    // The export's result arrives as posted work after the tap, so each round waits for it and
    // then advances the view to show it. The limit of 50 rounds ends the loop if the note never
    // appears.
    for (int wait = 0; wait < 50 && !host.contains(id("code.note")); ++wait) {
        host.waitForPosted();
        host.advance(0.05);
    }
    // Must hold before front() is called, which is undefined on an empty vector.
    ASSERT_EQ(record.shown.size(), 1u);
    const std::filesystem::path folder = record.shown.front();
    EXPECT_TRUE(std::filesystem::exists(folder / "Sources/App/App.swift"));
    EXPECT_TRUE(std::filesystem::exists(folder / "tarvik.app.json"));
    EXPECT_TRUE(host.contains(textContaining("Not part of the SwiftUI project: web/index.ts.")));
    EXPECT_TRUE(host.contains(textContaining(folder.string())));

    host.find(text("Build on device")).tap();
    EXPECT_EQ(record.runOnDevice, 1);
    // A screen chosen in the structure comes up in the preview, and the sheet gives way to it.
    host.find(label("New habit")).tap();
    host.advance(1);
    EXPECT_FALSE(host.contains(text("Download project")));
    EXPECT_TRUE(host.contains(text("New habit")));
}

TEST_F(PreviewWindowActionsTest, ARefusedExportSaysWhyAndShowsNoFolder)
{
    TarvikAppDocument document = TarvikAppExample::habitTracker();
    TarvikSourceFile hostile;
    // The ".." part would lead out of the project folder.
    hostile.path = "../outside.swift";
    document.sources = std::vector<TarvikSourceFile>{hostile};
    const auto shown = show(document);
    TestHost& host = *shown;
    host.find(label("Code")).tap();
    host.advance(1);
    host.find(text("Download project")).tap();
    // A refusal is reported in the same note as a success, so the same wait serves both outcomes.
    for (int wait = 0; wait < 50 && !host.contains(id("code.note")); ++wait) {
        host.waitForPosted();
        host.advance(0.05);
    }
    EXPECT_TRUE(host.contains(text("The project cannot be exported: the path \u201C../outside.swift\u201D holds a "
                                   "\u201C.\u201D or \u201C..\u201D folder.")));
    EXPECT_TRUE(record.shown.empty());
}

} // namespace previewWindowActionsTests
