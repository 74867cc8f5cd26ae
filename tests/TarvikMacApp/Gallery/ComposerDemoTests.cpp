/*
 * Tests the composer window over a real model, driven through its text field and buttons. A sent
 * message meets the mode gate, and after the answer the sample builder makes an app, keeps it on
 * disk and offers it for later mentions. Results that take time arrive through the model's queue,
 * so the tests drain the queue and draw a frame in turns until the expected text shows. The other
 * tests cover oversized pictures, the margins of a wide window and the return key.
 */
#include "Support/NoisePicture.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikMacApp/Gallery/ComposerDemo.hpp"
#include "TarvikMacApp/Launch/LaunchModes.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Model/ModelTesting.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Composer/AttachSource.hpp"
#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>

TEST_F(MacModelTest, TheComposerWindowAsksAtTheModeGateThenMakesASampleWhenSignedOut)
{
    using namespace tarvik::views;
    ASSERT_TRUE(tarvik::gallerySwitch("-demoComposer"));
    EXPECT_NE(tarvik::launchUsage().find("-demoComposer"), std::string::npos);
    const auto model = makeModel();
    bool closed = false;
    TestHost host(TarvikComposerDemo::make(*model, [&closed] { closed = true; }), {390, 844});
    host.find(kind("TextField")).type("outline the habit app first");
    host.find(kind("TextField")).press(Key::returnKey, {.command = true});
    host.advance(1);
    // The window is in build mode and the message asks for a plan: the gate proposes it.
    const std::string stay = TarvikL10n::s("mode.gate.stay", {tarvik::localizedName(TarvikMode::build)});
    ASSERT_TRUE(host.contains(text(stay)));
    host.find(text(stay)).tap();
    host.advance(1);
    EXPECT_FALSE(host.contains(text(stay)));
    const std::string sample = TarvikL10n::s("composer.demo.sample");
    // Waits for at most 300 rounds of 100 milliseconds, about 30 seconds, and stops as soon as the
    // text shows. The frame after each drain is needed for the window to show what the queue
    // delivered.
    for (int round = 0; round < 300 && !host.contains(text(sample)); ++round) {
        queue.waitAndDrain(std::chrono::milliseconds(100));
        host.frame();
    }
    EXPECT_TRUE(host.contains(text(sample))) << "no key and signed out: the sample builder, said so";
    // The made app is kept among the person's made apps, and the card says where.
    const auto kept = tarvik::folders::appFolder() / "Apps" / "outline the habit app" /
                      "outline the habit app.tarvikapp";
    // The folder and the file share one name, "outline the habit app", which is the message
    // without its last word.
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("composer.demo.kept", {kept.string()}))));

    // The made app can be mentioned as a past make.
    host.find(kind("TextField")).type("change @");
    EXPECT_TRUE(host.contains(label(TarvikL10n::s("mention.picker.title"))));
    // The picker must have something to offer, and the app made above is what fills it. An open
    // picker alone would not show that.
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("mention.picker.empty"))));
    host.find(kind("TextField")).press(Key::escape);
    host.find(label(TarvikTopBar::leadingLabel(TarvikIconGlyph::system("xmark")))).tap();
    EXPECT_TRUE(closed);
}

TEST_F(MacModelTest, TheComposerWindowRefusesPicturesPastTheBuildsBoundBeforeAnyCall)
{
    using namespace tarvik::views;
    tarvik::testing::TempFolder folder;
    // About 1 MiB of PNG, over what one build may send.
    const QImage noise = tarvik::testing::noisePicture();
    const std::string picture = (folder / "big.png").string();
    ASSERT_TRUE(noise.save(QString::fromStdString(picture)));
    const auto model = makeModel();
    // Answers in place of the system's file panel, with the one picture as if the person had
    // chosen it.
    const OpenPanelKey::Value chooser = [picture](const OpenPanelOptions&) {
        return std::optional(std::vector<std::string>{picture});
    };
    TestHost host(TarvikComposerDemo::make(*model, [] {}), {390, 844}, EnvironmentValues().with<OpenPanelKey>(chooser));
    host.find(label(TarvikL10n::s("composer.attach.label"))).tap();
    host.advance(1);
    host.find(text(tarvik::localizedLabel(TarvikAttachSource::photos))).tap();
    host.advance(1);
    // The picture is attached after the panel has answered, so the test waits for its name before
    // it types and sends.
    for (int round = 0; round < 300 && !host.contains(label("big.png")); ++round) {
        queue.waitAndDrain(std::chrono::milliseconds(100));
        host.frame();
    }
    ASSERT_TRUE(host.contains(label("big.png")));
    host.find(kind("TextField")).type("make a gallery of these");
    host.find(kind("TextField")).press(Key::returnKey, {.command = true});
    host.advance(1);
    // The refusal names the limit in KiB. Together with the missing "making" text it shows that
    // the message stopped before the builder.
    EXPECT_TRUE(host.contains(textContaining("KiB a build can send")));
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("composer.demo.making")))) << "nothing was asked of the builder";
}

TEST_F(MacModelTest, AWideComposerWindowGivesTheComposerItsWideMargins)
{
    using namespace tarvik::views;
    const auto model = makeModel();
    // A fresh host for each width, so nothing of one layout carries over to the other.
    const auto fieldLeft = [&model](double width) {
        TestHost host(TarvikComposerDemo::make(*model, [] {}), {width, 844});
        host.frame();
        return host.find(kind("TextField")).frame().x;
    };
    // Just the left edge is measured, so the difference is 24 - 20 = 4 and not the 8 of both sides
    // together.
    EXPECT_DOUBLE_EQ(fieldLeft(900) - fieldLeft(390), 4) << "24 points each side, not 20";
}

TEST_F(MacModelTest, ReturnSendsFromTheComposerWindowAndShiftReturnBreaksTheLine)
{
    using namespace tarvik::views;
    const auto model = makeModel();
    TestHost host(TarvikComposerDemo::make(*model, [] {}), {390, 844});
    const std::string stay = TarvikL10n::s("mode.gate.stay", {tarvik::localizedName(TarvikMode::build)});
    host.find(kind("TextField")).type("outline the habit app");
    // Shift with return puts a line break into the field. The missing gate further down proves
    // that nothing was sent by it.
    host.find(kind("TextField")).press(Key::returnKey, {.shift = true});
    host.find(kind("TextField")).type("first");
    host.advance(1);
    EXPECT_EQ(host.find(kind("TextField")).text(), "outline the habit app\nfirst");
    EXPECT_FALSE(host.contains(text(stay)));
    host.find(kind("TextField")).press(Key::returnKey);
    host.advance(1);
    // The message went out: the gate asks about its mode and the field is empty again.
    EXPECT_TRUE(host.contains(text(stay)));
    EXPECT_EQ(host.find(kind("TextField")).text(), "");
}
