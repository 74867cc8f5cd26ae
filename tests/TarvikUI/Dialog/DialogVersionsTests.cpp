/*
 * Puts a dialog with two preview cards on a test host and checks how its version history is
 * reached and used. The history, the open flag and the card ids live in an owner, which builds the
 * screen from them and collects the name of each version the screen asks to run. The tests tap the
 * strip, a version or the close button, let time pass, then compare both the screen and that list.
 * The cases are a forked history, a single version, and a sheet that is open from the start.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Dialog/TarvikDialog.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dialogVersionsTests {

using namespace tarvik::views;
using Block = TarvikDialogBlock;

// The screen over two preview cards with the given history, writing down the versions it runs.
struct VersionsOwner {
    explicit VersionsOwner(std::vector<TarvikVersion> history, bool open = false)
        : versions(std::move(history)), initiallyOpen(open)
    {}

    std::vector<TarvikVersion> versions;
    bool initiallyOpen = false;
    // Both ids are drawn once per owner, so repeated calls to screen() name the same two cards.
    tarvik::Uuid firstCard = tarvik::Uuid::random();
    tarvik::Uuid lastCard = tarvik::Uuid::random();
    std::vector<std::string> ran;

    View screen()
    {
        // The run callback keeps this raw pointer, so the owner has to outlive the host. The tests
        // declare the owner first, which destroys it last.
        VersionsOwner* self = this;
        return View(TarvikDialogScreen{
            .blocks = std::make_shared<const std::vector<TarvikDialogBlock>>(std::vector<TarvikDialogBlock>{
                Block::UserText{tarvik::Uuid::random(), "a habit tracker"},
                Block::PreviewCard{firstCard, "iPhone", false},
                Block::UserText{tarvik::Uuid::random(), "add a streak bar"},
                Block::PreviewCard{lastCard, "iPhone", true},
            }),
            .versions = versions,
            .versionsInitiallyOpen = initiallyOpen,
            .modelName = "Opus 5",
            .modelEffort = "High",
            .onRunVersion = [self](const TarvikVersion& version) { self->ran.push_back(version.name); },
        });
    }
};

TEST(TarvikDialogVersions, OneStripOverTheLastCardOpensTheSheetWhichClosesBeforeAVersionRuns)
{
    VersionsOwner owner(TarvikVersion::sampleFork());
    TestHost host(owner.screen(), {430, 2000});
    ASSERT_EQ(host.findAll(id("versions.strip")).size(), 1u);
    const Rect strip = host.find(id("versions.strip")).frame();
    // After the text that comes between the two cards, so over the last card alone.
    EXPECT_GT(strip.y, host.find(text("add a streak bar")).frame().maxY());
    host.find(id("versions.strip")).tap();
    host.advance(1);
    ASSERT_TRUE(host.contains(text("1.0 (4)")));
    host.find(text("1.0 (4)")).tap();
    // Gives the sheet time to go away; the check below needs its rows gone from the screen.
    host.advance(1);
    EXPECT_EQ(owner.ran, std::vector<std::string>{"1.0 (4)"});
    EXPECT_FALSE(host.contains(text("1.0 (4)"))) << "the sheet closed";

    // Dismissing runs nothing.
    host.find(id("versions.strip")).tap();
    host.advance(1);
    host.find(label("Close")).tap();
    host.advance(1);
    EXPECT_FALSE(host.contains(text("1.0 (4)")));
    // Still the one entry from the tap above, so opening and closing added none.
    EXPECT_EQ(owner.ran.size(), 1u);
}

TEST(TarvikDialogVersions, OneVersionHasNoStripAndTheSheetMayStartOpen)
{
    // A copy of the first sample version makes a history of one, which leaves nothing to choose
    // between.
    VersionsOwner single({TarvikVersion::sampleFork().front()});
    TestHost host(single.screen(), {430, 2000});
    EXPECT_FALSE(host.contains(id("versions.strip")));

    VersionsOwner open(TarvikVersion::sampleFork(), true);
    TestHost opened(open.screen(), {430, 932});
    // No tap comes before this: only the flag passed to the owner can have opened the sheet.
    opened.advance(1);
    EXPECT_TRUE(opened.contains(text(TarvikL10n::s("versions.hint"))));
}

} // namespace dialogVersionsTests
