#include "TarvikMacApp/Entry/StartupTask.hpp"
#include "TarvikMacApp/Gallery/ComposerDemo.hpp"
#include "TarvikMacApp/Gallery/GallerySwitches.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Model/ModelTesting.hpp"
#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

TEST_F(MacModelTest, TheComposerWindowAsksAtTheModeGateThenMakesASampleWhenSignedOut)
{
    using namespace tarvik::views;
    ASSERT_TRUE(tarvik::gallerySwitch("-demoComposer"));
    EXPECT_NE(tarvik::launchUsage().find("-demoComposer"), std::string::npos);
    const auto model = makeModel();
    bool closed = false;
    TestHost host(TarvikComposerDemo::make(*model, [&closed] { closed = true; }), {390, 844});
    host.find(label(TarvikL10n::s("composer.input.placeholder"))).type("outline the habit app first");
    host.find(label(TarvikUI::ComposerRightButton::accessibilityLabel(TarvikUI::ComposerView::RightIdentity::send)))
        .tap();
    host.advance(1);
    // The window is in build mode and the message asks for a plan: the gate proposes it.
    const std::string stay = TarvikL10n::s("mode.gate.stay", {tarvik::localizedName(TarvikMode::build)});
    ASSERT_TRUE(host.contains(text(stay)));
    host.find(text(stay)).tap();
    host.advance(1);
    EXPECT_FALSE(host.contains(text(stay)));
    const std::string sample = TarvikL10n::s("composer.demo.sample");
    for (int round = 0; round < 300 && !host.contains(text(sample)); ++round) {
        queue.waitAndDrain(std::chrono::milliseconds(100));
        host.frame();
    }
    EXPECT_TRUE(host.contains(text(sample))) << "no key and signed out: the sample builder, said so";

    // The made app can be mentioned as a past make.
    host.find(label(TarvikL10n::s("composer.input.placeholder"))).type("change @");
    EXPECT_TRUE(host.contains(label(TarvikL10n::s("mention.picker.title"))));
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("mention.picker.empty"))));
    host.find(label(TarvikL10n::s("composer.input.placeholder"))).press(Key::escape);
    host.find(label(TarvikTopBar::leadingLabel(TarvikIconGlyph::system("xmark")))).tap();
    EXPECT_TRUE(closed);
}
