/*
 * Checks which picture an agent gets and what is drawn when there is none. A lookup turns an agent
 * id into a file name inside a bundle folder, refuses names that could leave that folder, and
 * falls back first to a portrait borrowed from another agent and then to a drawn face. Most tests
 * build a small bundle of their own and tell its pictures apart by size or by identity, while the
 * rest use the pictures the application ships. The faces are checked by counting the views they
 * are made of and, at the end, by looking for ink in a rendered image.
 */
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/AgentArt/AgentArt.hpp"
#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/AgentArt/PictureFiles.hpp"
#include "TarvikPlatform/Hash.hpp"
#include "TarvikServices/Bundle/UIBundle.hpp"

#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QColor>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

using namespace tarvik::views;
using tarvik::AgentPictures;
using tarvik::testing::inkWithin;
using tarvik::testing::TempFolder;
using tarvik::testing::writePicture;
using tarvik::testing::writeRender;
namespace views = tarvik::views;

namespace {

// A bundle folder inside a temporary folder, so that names can be tried that would climb out.
struct PictureFolder {
    // The members depend on one another in this order: the folder path needs the temporary folder,
    // the bundle needs the path and the pictures need the bundle. Reordering them would use a
    // member before it is built.
    TempFolder temp;
    std::filesystem::path folder = temp / "bundle";
    TarvikUIBundle bundle{folder};
    AgentPictures pictures{bundle};

    PictureFolder() { std::filesystem::create_directories(folder); }
    void add(const std::string& name, int width = 8, int height = 8) { writePicture(folder / name, width, height); }
};

// The kind of view tells which face was chosen: an Image is a portrait, a Text is initials and a
// Canvas is the drawn orb face.
std::size_t countOf(TestHost& host, const char* kind)
{
    return host.findAll(views::kind(kind)).size();
}

} // namespace

TEST(TarvikAgentArt, SlugsAliasOnlyTheRouterAgentExactly)
{
    // The alias compares case as well, so "Orb" passes through unchanged, like an id that has no
    // alias.
    EXPECT_EQ(TarvikAgentArt::slug("orb"), "ambrel");
    EXPECT_EQ(TarvikAgentArt::slug("Orb"), "Orb");
    EXPECT_EQ(TarvikAgentArt::slug("Dad"), "Dad");
    EXPECT_EQ(TarvikAgentArt::slug("luna"), "luna");
}

TEST(PictureFiles, DecodesAFileAgainOnlyWhenItChanged)
{
    TempFolder folder;
    const std::filesystem::path file = folder / "me.png";
    const tarvik::PictureFiles& files = tarvik::PictureFiles::shared();
    writePicture(file, 8, 8, Qt::red);
    const auto first = files.picture(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(files.picture(file), first) << "the same decoded image, not read again";

    // Saved again a second later, the same bytes and so the same size: read again all the same.
    const auto savedAt = std::filesystem::last_write_time(file);
    writePicture(file, 8, 8, Qt::red);
    // Two writes in quick succession can carry the same file time, so the time is moved on
    // explicitly to make the change certain.
    std::filesystem::last_write_time(file, savedAt + std::chrono::seconds(1));
    const auto second = files.picture(file);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(files.picture(file), second);

    // Replaced by a larger picture with the old time; then moved away.
    writePicture(file, 12, 12);
    // Putting back the time under which the second image was decoded leaves the file's size as the
    // sign that it changed. A cache that looked at the time alone would return the 8 by 8 picture.
    std::filesystem::last_write_time(file, savedAt + std::chrono::seconds(1));
    const auto larger = files.picture(file);
    ASSERT_TRUE(larger);
    EXPECT_EQ(larger->size(), (Size{12, 12}));
    std::filesystem::remove(file);
    // Having decoded the file before is not enough: once it is gone, the remembered image is not
    // handed out.
    EXPECT_FALSE(files.picture(file));

    folder.write("me.png", "not a picture");
    EXPECT_FALSE(files.picture(file));
}

// Unlike PictureFiles, which follows changes to a file, AgentPictures keeps what it has loaded
// even after the file is deleted. Just the misses are looked up again.
TEST(TarvikAgentArt, KeepsLoadedPicturesAndLooksAgainForMissingOnes)
{
    PictureFolder shelf;
    shelf.add("agent-luna.png");
    const auto first = shelf.pictures.image("agent-luna", "png");
    ASSERT_TRUE(first);
    std::filesystem::remove(shelf.folder / "agent-luna.png");
    EXPECT_EQ(shelf.pictures.image("agent-luna", "png"), first); // from memory, not the file

    EXPECT_FALSE(shelf.pictures.image("agent-atlas", "png"));
    shelf.add("agent-atlas.png");
    EXPECT_TRUE(shelf.pictures.image("agent-atlas", "png")); // a miss is not remembered

    // A file that exists but does not decode counts as a miss, the same as no file.
    shelf.temp.write("bundle/agent-forge.png", "not a picture");
    EXPECT_FALSE(shelf.pictures.image("agent-forge", "png"));
}

// Callers count tasks from 0 while file names count from 1, so task 2 of "luna" is
// agent-luna-task3.jpg. The id goes through the slug first, so "orb" reads the files named after
// "ambrel".
TEST(TarvikAgentArt, TaskPicturesCountFromOneUnderTheSlug)
{
    PictureFolder shelf;
    shelf.add("agent-ambrel-task1.jpg", 4, 4);
    shelf.add("agent-luna-task3.jpg", 6, 6);
    EXPECT_TRUE(shelf.pictures.task("orb", 0));
    EXPECT_FALSE(shelf.pictures.task("orb", 1));
    EXPECT_EQ(shelf.pictures.task("luna", 2)->size(), (Size{6, 6}));
    EXPECT_FALSE(shelf.pictures.task("luna", 0));
    // The application ships one picture per starter task of its team agents.
    EXPECT_EQ(TarvikAgentArt::task("luna", 0)->size(), (Size{480, 240}));
    EXPECT_TRUE(TarvikAgentArt::task("orb", 2));
    EXPECT_FALSE(TarvikAgentArt::task("luna", 2));
}

TEST(TarvikAgentArt, NamesFromHostileIdsNeverLeaveTheBundle)
{
    // Real pictures are laid outside the bundle and in a folder below it, so that a lookup which
    // followed such a path would find something. A miss then shows that the name was refused, not
    // that the file was lacking.
    PictureFolder shelf;
    writePicture(shelf.temp / "secret.png", 8, 8);
    writePicture(shelf.temp / "agent-..png", 8, 8);
    writePicture(shelf.folder / "agent-x" / "y.png", 8, 8);
    shelf.add("agent-luna.png");
    shelf.add("agent-tutor.png");
    // The length is given for the name with a zero byte, since the string would otherwise end
    // after "lu".
    const std::string hostile[] = {"../secret", "agent-x/y", "agent-x\\y", "..", "luna\n", std::string("lu\0na", 5),
                                   "\x01luna"};
    for (const auto& name : hostile)
        EXPECT_FALSE(shelf.pictures.image(name, "png")) << name;
    // The extension becomes part of the path too, so it has to be checked like the name.
    EXPECT_FALSE(shelf.pictures.image("agent-luna", "png/../../secret"));
    EXPECT_FALSE(shelf.pictures.task("../../secret", 0));
    // A plain id that merely has no portrait may borrow one. An id that is not a valid name gets
    // nothing, although the bundle has portraits to lend.
    EXPECT_TRUE(shelf.pictures.stand("secret"));
    EXPECT_FALSE(shelf.pictures.stand("../secret")); // nothing lent either

    // Such an id gets initials as its face, never a portrait.
    for (const std::string id : {"../secret", "x/../../secret", "a\\b"}) {
        TestHost host(TarvikAgentFace::face(id, 40, shelf.pictures), {80, 80});
        EXPECT_EQ(countOf(host, "Image"), 0u) << id;
        EXPECT_EQ(countOf(host, "Text"), 1u) << id;
    }
}

TEST(TarvikAgentArt, BorrowsByHashFromTheDomainFirst)
{
    PictureFolder shelf;
    // Two research agents and one creative agent have portraits; each a size of its own.
    shelf.add("agent-tutor.png", 10, 10);
    shelf.add("agent-research-agent.png", 11, 11);
    shelf.add("agent-copywriter.png", 12, 12);
    // Repeats the expected rule: sort the candidates by name, then take the one at the id's hash
    // modulo their number. With "research-agent" and "tutor", remainder 0 gives the first and 1
    // the second. Sorting makes the choice independent of the order in which names are found.
    // Since loaded pictures are kept, the same choice yields the same image and can be compared
    // directly.
    const auto pick = [&](std::vector<std::string> candidates, const std::string& id) {
        std::sort(candidates.begin(), candidates.end());
        return shelf.pictures.image("agent-" + candidates[tarvik::djb2_64(id) % candidates.size()], "png");
    };

    for (const std::string id : {"data-analyst", "study-planner", "literature-researcher"}) {
        const auto borrowed = shelf.pictures.stand(id);
        EXPECT_EQ(borrowed, pick({"tutor", "research-agent"}, id)) << id;
        // Asking twice must give the same portrait, or an agent would change its face between two
        // drawings.
        EXPECT_EQ(shelf.pictures.stand(id), borrowed) << id;
    }
    // A marketing agent's domain has no portraits: it borrows from the whole catalogue; so does
    // an agent of the person's own.
    for (const std::string id : {"seo-agent", "my-own-agent", "team:E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})
        EXPECT_EQ(shelf.pictures.stand(id), pick({"tutor", "research-agent", "copywriter"}, id)) << id;

    PictureFolder empty;
    EXPECT_FALSE(empty.pictures.stand("data-analyst"));
}

TEST(TarvikAgentFace, PortraitBorrowedPortraitOrOrbFace)
{
    PictureFolder shelf;
    shelf.add("agent-ambrel.png", 200, 100);
    shelf.add("agent-tutor.png", 50, 50);
    {
        // The router agent's own portrait, fitted into the square with its aspect kept.
        TestHost host(TarvikAgentFace::face("orb", 40, shelf.pictures), {80, 80});
        ASSERT_EQ(countOf(host, "Image"), 1u);
        // The picture is 200 by 100, so fitting it into a square of 40 scales it by 0.2 to 40 by
        // 20.
        EXPECT_EQ(host.findAll(views::kind("Image")).front().frame().size(), (Size{40, 20}));
    }
    {
        TestHost host(TarvikAgentFace::face("data-analyst", 40, shelf.pictures), {80, 80});
        ASSERT_EQ(countOf(host, "Image"), 1u);
        // The agent has no portrait here and borrows from its domain. The square result shows that
        // it took the 50 by 50 tutor, since the router's picture would have come out 40 by 20.
        EXPECT_EQ(host.findAll(views::kind("Image")).front().frame().size(), (Size{40, 40}));
    }
    // With nothing to borrow, a valid id gets the drawn orb face. Initials are what the ids
    // refused above receive.
    PictureFolder empty;
    for (const std::string id : {"orb", "luna", "data-analyst"}) {
        TestHost host(TarvikAgentFace::face(id, 40, empty.pictures), {80, 80});
        EXPECT_EQ(countOf(host, "Image"), 0u) << id;
        EXPECT_EQ(countOf(host, "Canvas"), 1u) << id;
    }
}

TEST(TarvikAgentFace, TeamKeysShowTheTeamOnlyOnAnExactMatch)
{
    const auto id = *tarvik::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Another team stands first in the list, so taking the first entry without comparing ids would
    // not pass.
    const std::vector<TarvikOrbTeam> teams{{tarvik::Uuid::random(), "Other", {"nova"}, {}, {}, {}},
                                           {id, "Launch", {"luna", "atlas", "forge"}, {}, {}, {}}};
    struct Case {
        std::string key;
        bool teamFace;
    };
    // The key is compared as text: the lower-case spelling names the same UUID, yet it does not
    // match and falls back to the face of a single agent.
    const Case cases[] = {
        {"team:E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {"team:e621e1f8-c36c-495a-93fc-0c247a3e6e5f", false},
        {"team:00000000-0000-0000-0000-000000000001", false},
    };
    for (const auto& entry : cases) {
        TestHost host(TarvikAgentFace{entry.key, 34, teams}, {80, 80});
        // The team's face shows three members' portraits; the single-agent face of a key that is no
        // agent borrows one.
        EXPECT_EQ(countOf(host, "Image"), entry.teamFace ? 3u : 1u) << entry.key;
    }
    // The key that matched above finds no team in an empty list, and that too ends in the single
    // face.
    TestHost withoutTeams(TarvikAgentFace{cases[0].key, 34, {}}, {80, 80});
    EXPECT_EQ(countOf(withoutTeams, "Image"), 1u);
}

TEST(TarvikAgentFace, RendersFaces)
{
    PictureFolder empty;
    std::vector<View> faces;
    for (const std::string id : {"orb", "luna", "atlas", "forge", "nova", "iris", "aegis", "mira"})
        faces.push_back(View(TarvikAgentFace{id, 48, {}}).id("face:" + id));
    std::vector<View> fallbacks;
    for (const std::string id : {"tutor", "data-analyst", "seo-agent", "my-own-agent"})
        fallbacks.push_back(View(TarvikAgentFace{id, 48, {}}).id("fallback:" + id));
    // These two use the empty bundle to force the drawn fallbacks, whereas the faces above look in
    // the application's own pictures.
    fallbacks.push_back(TarvikAgentFace::face("my-own-agent", 48, empty.pictures).id("drawn:my-own-agent"));
    fallbacks.push_back(TarvikAgentFace::face("../../secret", 48, empty.pictures).id("drawn:secret"));
    // Eight faces of 48 with seven gaps of 8 make 440 across, and two rows with one gap make 104
    // down, so everything fits into 460 by 130. The white ground lets whatever a face draws stand
    // out as ink.
    TestHost host(View(Color::white)
                      .overlay(VStack({.spacing = 8}, {HStack({.spacing = 8}, std::move(faces)),
                                                       HStack({.spacing = 8}, std::move(fallbacks))})),
                  {460, 130});
    writeRender(host, "agent-faces");
    // Every face, portrait or fallback, draws something in its square.
    host.setScale(2);
    // Rendered after the scale is set, because frames are in points and the image is in pixels.
    // The 2 passed to inkWithin has to match that scale, or the wrong part of the image would be
    // searched.
    const QImage image = host.render();
    for (const std::string id : {"face:orb", "face:luna", "face:atlas", "face:forge", "face:nova", "face:iris",
                                 "face:aegis", "face:mira", "fallback:tutor", "fallback:data-analyst",
                                 "fallback:seo-agent", "fallback:my-own-agent", "drawn:my-own-agent", "drawn:secret"})
        EXPECT_GT(inkWithin(image, host.find(views::id(id)).frame(), 2), 20) << id;
}
