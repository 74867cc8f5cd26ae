/*
 * Tests the gallery pages that create things: a project, a team and a profile. Each page is filled
 * in as a person would do it, and then the result is looked for where it is kept: the run's
 * project list, the model's team or the saved settings. Two tests make a second model afterwards,
 * to show that the result was stored and not just held in memory. Pictures and handle checks
 * finish later, so those tests wait for posted work or drain the main queue before they look.
 */
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikMacApp/Gallery/NewProjectDemo.hpp"
#include "TarvikMacApp/Gallery/NewTeamDemo.hpp"
#include "TarvikMacApp/Gallery/PickedImage.hpp"
#include "TarvikMacApp/Gallery/ProfileDemo.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Model/ModelTesting.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikUI/Creation/HandleProblemText.hpp"
#include "TarvikUI/Team/TeamModel.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <fstream>

namespace tarvik::testing {

using views::id;
using views::TestHost;

TEST(GallerySwitches, OpenTheCreationSheets)
{
    for (const char* flag : {"-demoNewProject", "-demoNewTeam", "-demoProfile"})
        EXPECT_TRUE(gallerySwitch(flag)) << flag;
}

TEST(TarvikNewProjectDemo, TheSheetAddsAProjectToTheRunsListAndCloses)
{
    // The project list is shared by the whole process, so it is emptied first. Otherwise projects
    // from another test would hide the text for an empty list.
    TarvikGalleryProjects::shared().projects.set({});
    const std::string empty = TarvikL10n::s("newproject.list.empty");
    for (const auto scheme : {views::ColorScheme::light, views::ColorScheme::dark}) {
        TestHost shown(TarvikNewProjectDemo::make(), {390, 844},
                       views::EnvironmentValues().with<views::ColorSchemeKey>(scheme));
        EXPECT_TRUE(shown.contains(views::text(empty))) << "a run without projects says how to start one";
        writeRender(shown,
                    std::string("gallery-projects-empty-") + (scheme == views::ColorScheme::dark ? "dark" : "light"));
    }
    TestHost host(TarvikNewProjectDemo::make(), {390, 844});
    const auto before = TarvikGalleryProjects::shared().projects.peek().size();
    host.find(id("projects.add")).tap();
    host.advance(1);
    // The line break at the end submits the name, so no button needs to be tapped.
    host.find(views::label(TarvikL10n::s("newproject.name.placeholder"))).type("Orbit\n");
    host.advance(1);
    ASSERT_EQ(TarvikGalleryProjects::shared().projects.peek().size(), before + 1);
    EXPECT_EQ(TarvikGalleryProjects::shared().projects.peek().back().name, "Orbit");
    // The name field is gone, which is how the test sees that the sheet has closed.
    EXPECT_FALSE(host.contains(views::label(TarvikL10n::s("newproject.name.placeholder"))));
    EXPECT_TRUE(host.contains(views::text("Orbit")));
    EXPECT_FALSE(host.contains(views::text(empty)));
}

TEST(TarvikPickedImage, TakesOnlyPicturesOfAtMostEightMebibytes)
{
    TempFolder folder;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "small.png").string())));
    // The name ends in .png but the content is text: the content decides, not the ending.
    folder.write("notes.png", "not a picture at all");
    {
        std::ofstream large(folder / "large.png", std::ios::binary);
        // Writing one byte at offset largestBytes makes the file one byte longer than the limit,
        // the smallest size that must be refused, without writing the bytes before it. The stream
        // is closed at the end of its block, so the file is complete when it is read.
        large.seekp(std::streamoff(TarvikPickedImage::largestBytes));
        large.put('x');
    }
    const auto small = TarvikPickedImage::read(folder / "small.png");
    ASSERT_TRUE(std::holds_alternative<TarvikPickedImage::Picked>(small));
    EXPECT_EQ(std::get<TarvikPickedImage::Picked>(small).image.size(), (views::Size{4, 4}));
    // Turns the result into an optional problem. A picture that was read gives no value and so
    // cannot equal an expected problem.
    const auto problem = [&](const char* name) {
        const auto read = TarvikPickedImage::read(folder / name);
        return std::holds_alternative<TarvikPickedImage::Problem>(read)
                   ? std::optional(std::get<TarvikPickedImage::Problem>(read))
                   : std::nullopt;
    };
    EXPECT_EQ(problem("notes.png"), TarvikPickedImage::Problem::notImage);
    EXPECT_EQ(problem("large.png"), TarvikPickedImage::Problem::tooLarge);
    // A file that does not exist is reported like one that is no picture; there is no separate
    // problem for it.
    EXPECT_EQ(problem("missing.png"), TarvikPickedImage::Problem::notImage);
}

TEST(TarvikProfileDemo, PictureAddressesEscapeEachPathSegment)
{
    // The slashes between segments stay, while the space becomes %20 and the number sign %23. Left
    // as it is, the number sign would start a fragment and cut off the rest of the file name.
    EXPECT_EQ(TarvikProfileDemo::fileAddress("/home/ada/My Pictures/me#1.png"),
              "file:///home/ada/My%20Pictures/me%231.png");
}

} // namespace tarvik::testing

TEST_F(MacModelTest, ATeamMadeOnTheNewTeamPageJoinsTheRosterClosesTheWindowAndOutlivesARestart)
{
    {
        // The inner block ends the first model before the second one is made, so the team can
        // reach the second one only through what was saved.
        const auto model = makeModel();
        const auto offered = TarvikNewTeamDemo::available(*model);
        ASSERT_EQ(offered.size(), TarvikAgentRoster::builtIn().size());
        EXPECT_EQ(offered.front(), TarvikAgentRoster::builtIn().front().look);
        // Counted instead of flagged, so a window that closes twice fails the test too.
        int closes = 0;
        tarvik::views::TestHost host(TarvikNewTeamDemo::make(*model, [&] { ++closes; }), {390, 1600});
        host.find(tarvik::views::label(TarvikL10n::s("team.new.name.placeholder"))).type("Launch crew");
        host.find(tarvik::views::id("team.create")).tap();
        ASSERT_EQ(model->team.peek()->teams.peek().size(), 1u);
        EXPECT_EQ(closes, 1);
    }
    const auto restarted = makeModel();
    ASSERT_EQ(restarted->team.peek()->teams.peek().size(), 1u);
    EXPECT_EQ(restarted->team.peek()->teams.peek()[0].name, "Launch crew");
}

// Signed out, the invite link is made but not registered: the page says it gives no credits only
// once the person copies it, never before anything was asked.
TEST_F(MacModelTest, TheNewTeamPageSaysTheLinkGivesNoCreditsOnlyOnceItIsCopied)
{
    const auto model = makeModel();
    tarvik::views::TestHost host(TarvikNewTeamDemo::make(*model, [] {}), {390, 1600});
    host.frame();
    const auto note = tarvik::views::text(TarvikL10n::s("team.new.link.unregistered"));
    EXPECT_FALSE(host.contains(note));
    // The tap on the link is what brings up the note; the check before it covers the page as first
    // shown.
    host.find(tarvik::views::id("team.link")).tap();
    host.frame();
    EXPECT_TRUE(host.contains(note));
}

// A picked picture is read and decoded off the window's thread; the avatar then shows what was
// decoded (the image loader never reads files on this computer), the settings keep its path, and
// the next profile page reads the saved picture the same way.
TEST_F(MacModelTest, APickedProfilePictureIsDecodedOnAWorkerShownAndSaved)
{
    tarvik::testing::TempFolder folder;
    QImage picture(6, 6, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const auto file = folder / "me.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
    {
        std::ofstream large(folder / "large.png", std::ios::binary);
        large.seekp(std::streamoff(TarvikPickedImage::largestBytes));
        large.put('x');
    }
    // The panel below reads this variable by reference, so a new value changes what the next tap
    // picks. It starts with the file that is one byte too large.
    std::string chosen = (folder / "large.png").string();
    const auto environment = tarvik::views::EnvironmentValues{}.with<tarvik::views::OpenPanelKey>(
        [&](const tarvik::views::OpenPanelOptions&) { return std::optional(std::vector{chosen}); });
    const auto model = makeModel();
    model->library.mutate([](TarvikMacLibrary& library) {
        library.settings.displayName = "Ada";
        library.settings.handle = "ada";
    });
    // Builds the page anew over the same model, as if the person had opened it again, so it starts
    // from the current settings.
    const auto page = [&] {
        auto host = std::make_unique<tarvik::views::TestHost>(TarvikProfileDemo::make(*model, [] {}),
                                                              tarvik::views::Size{390, 844}, environment);
        host->frame();
        return host;
    };
    const auto image = tarvik::views::kind("Image");
    {
        const auto host = page();
        host->find(tarvik::views::id("profile.photo")).tap();
        // The outcome of reading comes back as posted work. The assertion stops the test if
        // nothing arrives, before the page is searched.
        ASSERT_TRUE(host->waitForPosted());
        EXPECT_TRUE(host->contains(tarvik::views::text(TarvikL10n::s("profile.photo.toolarge"))));
        EXPECT_FALSE(host->contains(image));

        chosen = file.string();
        host->find(tarvik::views::id("profile.photo")).tap();
        // Nothing has been read on the window's thread: the picture arrives from the worker.
        EXPECT_FALSE(host->contains(image));
        ASSERT_TRUE(host->waitForPosted());
        ASSERT_TRUE(host->contains(image));
        // The note about the refused file must disappear once a good picture has been picked.
        EXPECT_FALSE(host->contains(tarvik::views::id("profile.photoNote")));
        // What was decoded is kept: the avatar does not go back to the file.
        std::filesystem::rename(file, folder / "moved.png");
        host->advance(1);
        EXPECT_TRUE(host->contains(image));
        // The file goes back to its old place because the settings keep this path and the reopened
        // page reads it.
        std::filesystem::rename(folder / "moved.png", file);

        host->find(tarvik::views::id("profile.save")).tap();
        // Saving passes through the main queue, and the settings are not sure to hold the path
        // until it has been drained.
        tarvik::MainQueue::shared().drain();
        EXPECT_EQ(model->library.peek().settings.avatarPath, file.string());
    }
    QImage changed(9, 9, QImage::Format_RGB32);
    changed.fill(Qt::blue);
    ASSERT_TRUE(changed.save(QString::fromStdString(file.string())));
    const auto reopened = page();
    // The new page has decoded nothing yet, so it has to wait for the file to be read again.
    ASSERT_TRUE(reopened->waitForPosted());
    reopened->frame();
    ASSERT_TRUE(reopened->contains(image));
}

// A person types on the profile page as on the window: a built-in agent's handle is refused as
// taken and cannot be saved; a free one, once the directory has answered, is saved into the
// settings normalised, where the next start reads it.
TEST_F(MacModelTest, AFreeHandleTypedOnTheProfilePageIsSavedIntoTheSettings)
{
    using tarvik::views::id;
    using tarvik::views::text;
    // Taken from the roster, so the handle stays one that is already in use even if the roster
    // changes.
    const std::string agentHandle = TarvikAgentRoster::builtIn().front().handle();
    {
        const auto model = makeModel();
        model->library.mutate([](TarvikMacLibrary& library) {
            library.settings.displayName = "Ada";
            library.settings.handle = "ada";
        });
        tarvik::views::TestHost host(TarvikProfileDemo::make(*model, [] {}), {390, 844});
        host.frame();
        // The pause in typing is a timer of the application's queue, and the directory answers there.
        const auto settle = [&](const std::string& line) {
            // Gives up after 100 rounds, about 10 seconds of waiting. Each round first runs the
            // typing timer when it is due, then takes in the directory's answer, then draws the
            // page with it.
            for (int waits = 0; waits < 100 && !host.contains(text(line)); ++waits) {
                tarvik::MainQueue::shared().runDueTimers();
                tarvik::MainQueue::shared().waitAndDrain(std::chrono::milliseconds(100));
                host.frame();
            }
            return host.contains(text(line));
        };
        const auto retype = [&](const std::string& handle) {
            auto field = host.find(id("profile.handle"));
            field.tap();
            // Twenty deletions empty the field as long as its text has at most twenty characters.
            // A longer handle would leave a rest in front of the new one.
            for (int typed = 0; typed < 20; ++typed)
                host.press(tarvik::views::Key::deleteBackward);
            host.type(handle);
            host.frame();
        };

        retype(agentHandle);
        ASSERT_TRUE(settle(tarvikHandleProblemText(TarvikHandle::Problem::taken)));
        EXPECT_FALSE(host.find(id("profile.save")).isEnabled());

        retype("Ada_Lovelace");
        // Until the answer comes the page says that it is checking, and saving stays disabled, so
        // a handle cannot be saved on the strength of an unfinished check.
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("profile.username.checking"))));
        EXPECT_FALSE(host.find(id("profile.save")).isEnabled());
        ASSERT_TRUE(settle(TarvikL10n::s("profile.username.free")));
        ASSERT_TRUE(host.find(id("profile.save")).isEnabled());
        host.find(id("profile.save")).tap();
        // Ends as soon as the handle differs from the old "ada", or after 100 rounds, so a save
        // that does not happen fails below instead of hanging.
        for (int waits = 0; waits < 100 && model->library.peek().settings.handle == "ada"; ++waits)
            tarvik::MainQueue::shared().waitAndDrain(std::chrono::milliseconds(100));
        // The capitals typed above are stored as small letters, and the underscore is kept.
        EXPECT_EQ(model->library.peek().settings.handle, "ada_lovelace");
        EXPECT_EQ(model->library.peek().settings.displayName, "Ada");
    }
    // Made after the first model is gone, so the handle it shows was read from storage.
    const auto restarted = makeModel();
    EXPECT_EQ(restarted->library.peek().settings.handle, "ada_lovelace");
}
