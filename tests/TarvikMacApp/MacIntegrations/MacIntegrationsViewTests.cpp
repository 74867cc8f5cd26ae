/*
 * Runs the integrations page against a made-up home folder and a loopback server that answers in
 * place of GitHub, then checks the texts shown, the requests sent and the settings left behind. A
 * test first prepares files, replies and token, then builds the host, and waits for a text,
 * because readings and repository lists arrive after the page is first drawn. The page and the
 * test share the settings through a binding, so a change on either side reaches the other. The
 * last test binds the page to the central model instead and looks at what ends up on disk.
 */
#include "TarvikMacApp/MacIntegrations/MacIntegrationsView.hpp"

#include "TarvikMacApp/MacSettings/MacSettingsSheet.hpp"
#include "TarvikMacApp/Model/ModelTesting.hpp"

#include "Support/GitHub/GitHubReplies.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/UrlOpener.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

using tarvik::views::Binding;
using tarvik::views::TestHost;
using tarvik::views::text;
using tarvik::views::textContaining;
using tarvik::views::View;
using GitHubState = TarvikMacIntegrationsView::GitHubState;

void integrationsTouch(const fs::path& path, double unixSeconds)
{
    // The cast drops fractions of a second, so files that must sort in a known order need times at
    // least a whole second apart.
    const utimbuf times{static_cast<time_t>(unixSeconds), static_cast<time_t>(unixSeconds)};
    ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

void integrationsWaitFor(TestHost& host, const tarvik::views::Query& query)
{
    // The page is asked before each wait, so a text that is already there costs no waiting. After
    // 50 rounds the assertion fails, but it leaves this function only: the calling test carries on
    // with its next line.
    for (int attempt = 0; attempt < 50 && !host.contains(query); ++attempt)
        host.waitForPosted();
    ASSERT_TRUE(host.contains(query)) << query.value;
}

// Keeps the addresses it is asked to open.
struct IntegrationsOpener final : tarvik::views::UrlOpener {
    std::vector<std::string> opened;
    bool open(const std::string& url) override
    {
        // Answers true without opening anything, so the page can take the address as opened while
        // no browser starts.
        opened.push_back(url);
        return true;
    }
};

class MacIntegrationsViewTest : public ::testing::Test {
protected:
    // The opener is shared by the whole process, so TearDown has to take it out again, or later
    // tests would go on writing into this one's list.
    void SetUp() override { tarvik::views::UrlOpener::setShared(opener); }
    void TearDown() override { tarvik::views::UrlOpener::setShared(nullptr); }

    View page() { return View(TarvikMacIntegrationsView{Binding<TarvikMacSettings>(settings)}); }
    static void waitFor(TestHost& host, const tarvik::views::Query& query) { integrationsWaitFor(host, query); }

    // A Claude Code project of the fake home: its folder (unless `exists` is false) and one chat
    // file per title, newest first, the first last changed at `newest`.
    void claudeProject(const std::string& name, const std::vector<std::string>& titles, double newest,
                       bool exists = true)
    {
        const fs::path folder = home / "work" / name;
        if (exists)
            fs::create_directories(folder);
        // Claude Code names a project's folder after its path with the slashes turned into dashes:
        // /tmp/h/work/alpha becomes -tmp-h-work-alpha. This has to match, as the name ties the
        // chats to the folder made above.
        std::string folderName = folder.string();
        std::ranges::replace(folderName, '/', '-');
        // Each further chat is one second older: with newest at 9000, nine titles run from 9000
        // down to 8992. A title goes into the JSON as it is, so it must not hold quotes or
        // backslashes. With no titles, no project is written under .claude.
        for (std::size_t index = 0; index < titles.size(); ++index) {
            const auto file = home.write(".claude/projects/" + folderName + "/chat-" + std::to_string(index) + ".jsonl",
                                         R"({"customTitle":")" + titles[index] + "\"}\n");
            integrationsTouch(file, newest - double(index));
        }
    }

    void cursorWorkspace(const std::string& storage, const std::string& name)
    {
        const fs::path folder = home / "work" / name;
        fs::create_directories(folder);
        home.write(".config/Cursor/User/workspaceStorage/" + storage + "/workspace.json",
                   R"({"folder":"file://)" + folder.string() + "\"}");
    }

    tarvik::testing::TarvikHome home;
    tarvik::testing::LoopbackServer github;
    // Has to stand after github, whose address it needs. Members are destroyed in reverse order,
    // so the override ends before the server does.
    tarvik::testing::ScopedEnvironment api{"TARVIK_GITHUB_API", github.url("")};
    tarvik::views::Tracked<TarvikMacSettings> settings{TarvikMacSettings{}};
    std::shared_ptr<IntegrationsOpener> opener = std::make_shared<IntegrationsOpener>();
};

TEST_F(MacIntegrationsViewTest, LocalCardsShowTheProjectsFoundAndExpandOnlyThoseWithChats)
{
    std::vector<std::string> nine;
    for (int chat = 1; chat <= 9; ++chat)
        nine.push_back("Alpha chat " + std::to_string(chat));
    claudeProject("alpha", nine, 9000);
    claudeProject("gone", {"Gone chat"}, 8000, false);
    // These are changed at 7700 down to 7300, after alpha at 9000 and gone at 8000. The newest six
    // are listed, which ends with project6, and project7 is the one behind "and 1 more".
    for (int project = 3; project <= 7; ++project)
        claudeProject("project" + std::to_string(project), {"Chat of " + std::to_string(project)},
                      8000 - 100 * project);
    cursorWorkspace("4f1c", "site");

    TestHost host(page(), {560, 900});
    // The two cards are read independently and may finish in either order, so both have to be
    // waited for before the page is checked.
    waitFor(host, text("7 projects"));
    waitFor(host, text("1 project"));

    // The "9" is alpha's number of chats: it counts all nine, although opening the row lists
    // eight.
    for (const char* shown : {"alpha", "moved or deleted", "project6", "9", "and 1 more", "site",
                              "Cursor keeps this workspace's chats in its own database. ViruviRedaro reads the "
                              "folder, not the conversation."})
        EXPECT_TRUE(host.contains(text(shown))) << shown;
    EXPECT_FALSE(host.contains(text("project7"))) << "the seventh project is only counted";
    EXPECT_FALSE(host.contains(textContaining("Alpha chat")));
    tarvik::testing::writeRender(host, "mac-integrations-local-light");

    host.find(text("alpha")).tap();
    // The kit's button fades back in after a press.
    host.advance(0.5);
    tarvik::testing::writeRender(host, "mac-integrations-local-expanded");
    for (int chat = 1; chat <= 8; ++chat)
        EXPECT_TRUE(host.contains(text("Alpha chat " + std::to_string(chat)))) << chat;
    EXPECT_FALSE(host.contains(text("Alpha chat 9"))) << "at most eight chats";
    tarvik::testing::expectTextsDrawn(host, {"alpha", "Alpha chat 8", "7 projects"});

    // The name of a project whose folder is gone is the name Claude Code gave its folder.
    host.find(textContaining("-work-gone")).tap();
    EXPECT_TRUE(host.contains(text("Gone chat"))) << "a project whose folder is gone still opens";
    // Each row opens and closes by itself: alpha was still open after gone was tapped, so this
    // second tap closes it, and gone stays open for the checks further down.
    host.find(text("alpha")).tap();
    EXPECT_FALSE(host.contains(textContaining("Alpha chat")));

    // A Cursor project has no chats to show: its row does nothing.
    const auto before = host.findAll(textContaining("")).size();
    host.find(text("site")).tap();
    // An opened list would add texts to the page, so an unchanged number shows that the tap did
    // nothing.
    EXPECT_EQ(host.findAll(textContaining("")).size(), before);

    // The theme changes under a page that is already showing. "Gone chat" must still be drawn
    // afterwards, so a new theme must not close open projects.
    settings.mutate([](TarvikMacSettings& changed) { changed.theme = TarvikMacTheme::Case::dark; });
    host.advance(0.5);
    tarvik::testing::expectTextsDrawn(host, {"alpha", "Gone chat", "7 projects"});
    tarvik::testing::writeRender(host, "mac-integrations-local-dark");
}

TEST_F(MacIntegrationsViewTest, EachReadingHasItsStatusAndBody)
{
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string status;
        std::optional<std::string> note;
    } cases[] = {
        {"not installed", [] {}, "Not on this computer", std::nullopt},
        {"empty", [this] { fs::create_directories(home / ".claude/projects"); }, "0 projects",
         "It's installed, and there's nothing in it yet."},
        {"one project", [this] { claudeProject("solo", {"Only chat"}, 5000); }, "1 project", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fake home, so each starts by clearing what the one before it left.
        // Removing a folder that is not there does nothing.
        fs::remove_all(home / ".claude");
        c.prepare();
        TestHost host(page(), {560, 700});
        waitFor(host, text(c.status));
        // Cursor is not on this fake computer in any case; its reading arrives on its own.
        waitFor(host, text("Not on this computer"));
        // Cursor's card accounts for one of these, and Claude Code's adds a second when it is not
        // installed either.
        EXPECT_EQ(host.findAll(text("Not on this computer")).size(), c.status == "Not on this computer" ? 2u : 1u);
        if (c.note) {
            EXPECT_TRUE(host.contains(text(*c.note)));
        }
    }
}

TEST_F(MacIntegrationsViewTest, TheSheetsIntegrationsSectionReadsAfreshAndCollapsedEachTimeItIsChosen)
{
    claudeProject("alpha", {"First chat", "Second chat"}, 9000);
    TestHost host(View(TarvikMacSettingsSheet{Binding<TarvikMacSettings>(settings), [] {}}), {720, 560});
    host.find(text("Integrations")).tap();
    waitFor(host, text("1 project"));
    host.find(text("alpha")).tap();
    host.advance(0.5);
    EXPECT_TRUE(host.contains(text("Second chat")));
    tarvik::testing::writeRender(host, "mac-integrations-sheet-light");

    // Written while the section is showing, and newer than alpha. Leaving for Profile and coming
    // back must read the folders again, which makes two projects, and must forget that alpha was
    // open.
    claudeProject("beta", {"Beta chat"}, 9500);
    host.find(text("Profile")).tap();
    host.find(text("Integrations")).tap();
    waitFor(host, text("2 projects"));
    // Cursor's reading wraps its card's blurb and moves the cards below; let it land before drawing.
    waitFor(host, text("Not on this computer"));
    EXPECT_FALSE(host.contains(text("Second chat"))) << "every project starts collapsed";

    settings.mutate([](TarvikMacSettings& changed) { changed.theme = TarvikMacTheme::Case::black; });
    host.advance(0.5);
    tarvik::testing::expectTextsDrawn(host, {"beta", "2 projects", "Not connected"});
    tarvik::testing::writeRender(host, "mac-integrations-sheet-black");
}

TEST_F(MacIntegrationsViewTest, AStoredTokenLoadsOnceShowsEightRepositoriesAndIsNeverShown)
{
    // The answer waits until the test lets it go.
    const auto recorded = tarvik::testing::gitHubReply(200, "user-repos.json");
    // Set up before the host exists, because a page that finds a stored token starts loading by
    // itself. Holding the answer back keeps the loading state in place long enough to be checked.
    const auto answer = github.stream("/user/repos", recorded);
    settings.mutate([](TarvikMacSettings& changed) { changed.githubToken = "ghp_stored_secret"; });
    TestHost host(page(), {560, 900});
    host.frame();
    EXPECT_EQ(host.findAll(text("Loading…")).size(), 2u) << "the badge and the note";
    answer->push(recorded.body);
    answer->finish();
    waitFor(host, text("10 repositories"));

    // An assertion rather than an expectation, since the next line reads the first request and
    // must not run on an empty list.
    ASSERT_EQ(github.requests().size(), 1u);
    const auto sent = github.requests()[0];
    EXPECT_EQ(sent.target,
              "/user/repos?per_page=100&page=1&sort=updated&affiliation=owner,collaborator,organization_member");
    EXPECT_EQ(sent.header("authorization"), "Bearer ghp_stored_secret");
    EXPECT_EQ(sent.header("x-github-api-version"), "2022-11-28");

    // A repository is shown as owner/name, so counting texts with a slash counts the rows. Eight
    // of the ten are listed, which leaves 10 - 8 = 2 for the line below; this relies on no other
    // text on the page holding a slash.
    EXPECT_EQ(host.findAll(textContaining("/")).size(), 8u);
    EXPECT_TRUE(host.contains(text("ada/lovelace-notes")));
    EXPECT_TRUE(host.contains(text("analytical-society/website")));
    EXPECT_FALSE(host.contains(text("ada/poems")));
    EXPECT_TRUE(host.contains(text("and 2 more")));
    // The lock stands before a private repository's name only.
    const auto lockAt = [&host](const std::string& name) {
        const auto row = host.find(text(name)).frame();
        // A symbol counts as this row's lock if it ends at or before the left edge of the name and
        // its middle lies between the name's top and bottom. The height check keeps out the locks
        // of other rows.
        return std::ranges::any_of(host.findAll(tarvik::views::kind("Symbol")), [&row](auto& image) {
            const auto frame = image.frame();
            return frame.maxX() <= row.x && frame.midY() > row.y && frame.midY() < row.maxY();
        });
    };
    EXPECT_TRUE(lockAt("ada/lovelace-notes"));
    EXPECT_FALSE(lockAt("ada/engine"));
    EXPECT_FALSE(host.contains(textContaining("ghp_stored_secret"))) << "a stored token is shown masked";
    EXPECT_TRUE(host.contains(textContaining("••••")));
    tarvik::testing::expectTextsDrawn(host, {"ada/lovelace-notes", "10 repositories", "Disconnect"});
    tarvik::testing::writeRender(host, "mac-integrations-github-light");

    host.find(text("Disconnect")).tap();
    EXPECT_EQ(settings.peek().githubToken, std::nullopt);
    EXPECT_TRUE(host.contains(text("Not connected")));
    EXPECT_TRUE(host.contains(text("Connect")));
    EXPECT_FALSE(host.contains(textContaining("ada/")));
    EXPECT_EQ(github.requests().size(), 1u) << "no reload on its own";
}

TEST_F(MacIntegrationsViewTest, EveryAnswerButAListFailsWithItsOwnSentence)
{
    // A 401 has a sentence of its own, and other error statuses are named by number. With status
    // 200 the body decides: one that is not JSON counts as not reaching GitHub, while a JSON
    // object that is not a list loads as zero repositories.
    const struct {
        tarvik::testing::LoopbackReply reply;
        GitHubState state;
        std::size_t repositories;
    } cases[] = {
        {tarvik::testing::gitHubReply(401, "bad-credentials.json"), GitHubState::failed("GitHub refused that token."),
         0},
        {{.status = 403, .body = "{}"}, GitHubState::failed("GitHub answered 403."), 0},
        {{.status = 500, .body = "oops"}, GitHubState::failed("GitHub answered 500."), 0},
        {{.status = 200, .body = "<html>"}, GitHubState::failed("Could not reach GitHub."), 0},
        {{.status = 200, .body = R"({"message":"not a list"})"}, {GitHubState::Kind::loaded}, 0},
        {tarvik::testing::gitHubReply(200, "user-repos.json"), {GitHubState::Kind::loaded}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.status);
        github.reply("/user/repos", c.reply);
        const auto loaded = TarvikMacIntegrationsView::loadRepositories("ghp_1");
        EXPECT_EQ(loaded.state, c.state);
        // A failure has no list at all, while a successful load has one that may be empty. The
        // line below counts both as 0, so this check is what tells them apart.
        EXPECT_EQ(loaded.repositories.has_value(), c.state.kind == GitHubState::Kind::loaded);
        EXPECT_EQ(loaded.repositories.value_or(std::vector<TarvikGitHubReader::Repository>{}).size(), c.repositories);
    }

    // Nothing answering, and an address a token may not travel to in the clear.
    for (const std::string address : {"http://127.0.0.1:1", "http://github.example.org"}) {
        // Stands in for the fixture's address during this round of the loop. Both addresses must
        // end in the same sentence as an unreadable body.
        tarvik::testing::ScopedEnvironment elsewhere("TARVIK_GITHUB_API", address);
        EXPECT_EQ(TarvikMacIntegrationsView::loadRepositories("ghp_1").state,
                  GitHubState::failed("Could not reach GitHub."))
            << address;
    }
}

TEST_F(MacIntegrationsViewTest, AFailureIsShownUntilTryAgainWorks)
{
    github.reply("/user/repos", tarvik::testing::gitHubReply(401, "bad-credentials.json"));
    settings.mutate([](TarvikMacSettings& changed) {
        changed.githubToken = "ghp_revoked";
        changed.theme = TarvikMacTheme::Case::dark;
    });
    TestHost host(page(), {560, 900});
    waitFor(host, text("GitHub refused that token."));
    EXPECT_TRUE(host.contains(text("Can't read")));
    tarvik::testing::expectTextsDrawn(host, {"GitHub refused that token.", "Try again"});
    tarvik::testing::writeRender(host, "mac-integrations-github-failed-dark");
    EXPECT_EQ(settings.peek().githubToken, "ghp_revoked") << "a failure keeps the token";

    // Takes the place of the 401 for the same path before the button is tapped. The retry then
    // makes the second request, and an empty list is a success with its own note.
    github.reply("/user/repos", {.status = 200, .body = "[]", .contentType = "application/json"});
    host.find(text("Try again")).tap();
    waitFor(host, text("0 repositories"));
    EXPECT_TRUE(host.contains(text("No repositories came back for this token.")));
    EXPECT_EQ(github.requests().size(), 2u);
}

TEST_F(MacIntegrationsViewTest, ConnectStoresTheDraftWithoutSpacesAndTabsAndLoadsOnceAndMakeOneOpensGitHub)
{
    github.reply("/user/repos", {.status = 200, .body = "[]", .contentType = "application/json"});
    TestHost host(page(), {560, 900});
    EXPECT_TRUE(host.contains(text("Not connected")));
    tarvik::testing::writeRender(host, "mac-integrations-form-light");
    host.find(text("Make one")).tap();
    EXPECT_EQ(opener->opened, std::vector<std::string>{"https://github.com/settings/tokens?type=beta"});

    auto field = host.find(tarvik::views::kind("SecureField"));
    field.type(" \t ");
    host.find(text("Connect")).tap();
    EXPECT_EQ(settings.peek().githubToken, std::nullopt) << "blanks alone connect nothing";

    // The draft may still hold the blanks typed before; either way, trimming both ends leaves
    // ghp_new. The field is looked up again because the page may have been redrawn since.
    host.find(tarvik::views::kind("SecureField")).type("\tghp_new ");
    host.find(text("Connect")).tap();
    EXPECT_EQ(settings.peek().githubToken, "ghp_new");
    waitFor(host, text("0 repositories"));
    // This also covers the earlier tap on Connect with blanks, which must not have sent a request.
    EXPECT_EQ(github.requests().size(), 1u) << "connecting loads once";
    EXPECT_EQ(github.requests()[0].header("authorization"), "Bearer ghp_new");
}

// The card over the central model's library, bound as the settings sheet binds it.
class MacIntegrationsLibraryTest : public MacModelTest {
protected:
    tarvik::testing::LoopbackServer github;
    tarvik::testing::ScopedEnvironment api{"TARVIK_GITHUB_API", github.url("")};
};

TEST_F(MacIntegrationsLibraryTest, ATokenConnectedOnTheCardIsKeptInTheKeyringNeverInTheLibraryFile)
{
    github.reply("/user/repos", tarvik::testing::gitHubReply(200, "user-repos.json"));
    const std::string token = "ghp_typed_on_the_card";
    {
        // The inner scope ends this model before another is made below, so the token found there
        // must come from storage and not from this one's memory.
        const auto model = makeModel();
        TarvikMacModel* central = model.get();
        central->library.mutate([](TarvikMacLibrary& library) { library.settings.displayName = "Ada"; });
        // Reads and writes go straight to the model's library, so Connect changes the settings
        // that get saved. The functions hold a plain pointer, which stays valid because the host
        // is destroyed before the model.
        const Binding<TarvikMacSettings> settings(
            [central] { return central->library.get().settings; },
            [central](TarvikMacSettings changed) {
                central->library.mutate([&](TarvikMacLibrary& library) { library.settings = std::move(changed); });
            });
        TestHost host(View(TarvikMacIntegrationsView{settings}), {560, 900});
        host.find(tarvik::views::kind("SecureField")).type(token);
        host.find(text("Connect")).tap();
        integrationsWaitFor(host, text("10 repositories"));
        // Makes sure the library is written before its file is read. The display name set earlier
        // must be in the file; otherwise the missing token would prove nothing, as an empty file
        // lacks it too.
        model->flushLibrary();
        const std::string file = home.read(TarvikMacLibraryStore::url());
        EXPECT_NE(file.find("Ada"), std::string::npos) << "the library was written";
        EXPECT_EQ(file.find(token), std::string::npos) << file;
    }
    // A new model puts the token back into its settings, although the library file was just seen
    // to lack it.
    EXPECT_EQ(makeModel()->library->settings.githubToken, token) << "the keyring gives it back";
}

} // namespace
