#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Gallery/GallerySwitches.hpp"
#include "TarvikMacApp/Gallery/NewProjectDemo.hpp"
#include "TarvikMacApp/Gallery/NewTeamDemo.hpp"
#include "TarvikMacApp/Gallery/PickedImage.hpp"
#include "TarvikMacApp/Gallery/ProfileDemo.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Model/ModelTesting.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/Team/TeamModel.hpp"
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
    TestHost host(TarvikNewProjectDemo::make(), {390, 844});
    const auto before = TarvikGalleryProjects::shared().projects.peek().size();
    host.find(id("projects.add")).tap();
    host.advance(1);
    host.find(views::label(TarvikL10n::s("newproject.name.placeholder"))).type("Orbit\n");
    host.advance(1);
    ASSERT_EQ(TarvikGalleryProjects::shared().projects.peek().size(), before + 1);
    EXPECT_EQ(TarvikGalleryProjects::shared().projects.peek().back().name, "Orbit");
    EXPECT_FALSE(host.contains(views::label(TarvikL10n::s("newproject.name.placeholder"))));
    EXPECT_TRUE(host.contains(views::text("Orbit")));
}

TEST(TarvikPickedImage, TakesOnlyPicturesOfAtMostEightMebibytes)
{
    TempFolder folder;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "small.png").string())));
    folder.write("notes.png", "not a picture at all");
    {
        std::ofstream large(folder / "large.png", std::ios::binary);
        large.seekp(std::streamoff(TarvikPickedImage::largestBytes));
        large.put('x');
    }
    EXPECT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(TarvikPickedImage::read(folder / "small.png")));
    const auto problem = [&](const char* name) {
        const auto read = TarvikPickedImage::read(folder / name);
        return std::holds_alternative<TarvikPickedImage::Problem>(read)
                   ? std::optional(std::get<TarvikPickedImage::Problem>(read))
                   : std::nullopt;
    };
    EXPECT_EQ(problem("notes.png"), TarvikPickedImage::Problem::notImage);
    EXPECT_EQ(problem("large.png"), TarvikPickedImage::Problem::tooLarge);
    EXPECT_EQ(problem("missing.png"), TarvikPickedImage::Problem::notImage);
}

TEST(TarvikProfileDemo, PictureAddressesEscapeEachPathSegment)
{
    EXPECT_EQ(TarvikProfileDemo::fileAddress("/home/ada/My Pictures/me#1.png"),
              "file:///home/ada/My%20Pictures/me%231.png");
}

} // namespace tarvik::testing

TEST_F(MacModelTest, ATeamMadeOnTheNewTeamPageJoinsTheRosterClosesTheWindowAndOutlivesARestart)
{
    {
        const auto model = makeModel();
        const auto offered = TarvikNewTeamDemo::available(*model);
        ASSERT_EQ(offered.size(), TarvikAgentRoster::builtIn().size());
        EXPECT_EQ(offered.front(), TarvikAgentRoster::builtIn().front().look);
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
