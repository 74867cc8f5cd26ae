#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikMacApp/Gallery/GalleryDemo.hpp"
#include "TarvikMacApp/Launch/LaunchModes.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

namespace gallery_demo_tests {

using namespace tarvik::views;

// Every switch of the gallery's page and sheets is known, listed by --help and opens the one page
// window; a look-alike opens nothing.
TEST(GalleryDemo, ThePageSwitchesOpenOneWindowAndNothingElseDoes)
{
    for (const char* flag : {"-demoGallery", "-demoChrome", "-autoAdd", "-autoMCP", "-autoPlugins", "-autoModel",
                             "-autoModelMenu", "-noAutoSheets"}) {
        EXPECT_TRUE(tarvik::gallerySwitch(flag)) << flag;
        EXPECT_TRUE(TarvikGalleryDemo::opensPage(flag)) << flag;
        EXPECT_NE(tarvik::launchUsage().find(std::string("  ") + flag + "\n"), std::string::npos) << flag;
    }
    for (const char* other : {"-demoGallery=1", "-demogallery", "-demoComposer", "-demoNothing"})
        EXPECT_FALSE(TarvikGalleryDemo::opensPage(other)) << other;
    EXPECT_FALSE(tarvik::gallerySwitch("-demoNothing"));
}

// The page reads its switches from the arguments it is handed.
TEST(GalleryDemo, ThePageFollowsTheArgumentsItIsHanded)
{
    TestHost page(TarvikGalleryDemo::make({"viruviredaro", "-demoGallery"}), {390, 844});
    EXPECT_TRUE(page.contains(text("Sheets — Context and Model over a dialog")));
    TestHost chrome(TarvikGalleryDemo::make({"viruviredaro", "-demoGallery", "-demoChrome"}), {390, 844});
    EXPECT_FALSE(chrome.contains(text("Sheets — Context and Model over a dialog")));
}

} // namespace gallery_demo_tests
