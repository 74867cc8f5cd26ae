/*
 * Runs the readers of local chat and editor folders, and the GitHub repository reader, on prepared
 * input. The local tests build a throwaway home folder, set file times by hand, call read on that
 * home and compare the projects and chats that come back, newest first. Much of the input is
 * deliberately odd: missing folders, broken lines, oversized files and links that lead elsewhere,
 * each with a fixed outcome. The GitHub tests need no network, as they look only at the request
 * that would be sent and at the parsing of a reply body.
 */
#include "Support/TempFolder.hpp"
#include "TarvikKit/Connectors/GitHubReader.hpp"
#include "TarvikKit/Connectors/LocalWorkReaders.hpp"
#include "TarvikKit/KitTesting.hpp"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

namespace fs = std::filesystem;
using tarvik::testing::TempFolder;

namespace {

// Claude Code's name for a project folder: its path with every "/" turned into "-".
std::string folderNameOf(const fs::path& project)
{
    std::string name = project.string();
    std::ranges::replace(name, '/', '-');
    return name;
}

// Sets access and modification time together, in whole seconds since the cast drops any fraction.
// It has to run after the last write to the path, which would reset the time. A failed ASSERT
// leaves only this helper, not the calling test.
void touch(const fs::path& path, double unixSeconds)
{
    const utimbuf times{static_cast<time_t>(unixSeconds), static_cast<time_t>(unixSeconds)};
    ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

std::vector<std::string> names(const TarvikIntegrationReading& reading)
{
    std::vector<std::string> found;
    for (const auto& project : reading.projects())
        found.push_back(project.name);
    return found;
}

} // namespace

class ClaudeCodeReaderTest : public ::testing::Test {
protected:
    fs::path projects() const { return home / ".claude" / "projects"; }
    // Stores a chat under the encoded name of its project. The tests do not create that folder
    // first, so they rely on home.write to make the missing parents. The returned path lets the
    // caller set the file's time.
    fs::path chat(const fs::path& project, std::string_view file, std::string_view lines) const
    {
        return home.write((projects() / folderNameOf(project) / file).string(), lines);
    }

    TempFolder home;
    TempFolder elsewhere;
};

TEST_F(ClaudeCodeReaderTest, AMissingFolderIsNotInstalledAndAnEmptyOneIsRead)
{
    EXPECT_EQ(TarvikClaudeCodeReader::read(home.path()), TarvikIntegrationReading::notInstalled());
    // A plain file in the folder's place counts as not installed, the same as nothing at all. It
    // must be removed before create_directories, which cannot make a folder where a file stands.
    home.write(".claude/projects", "a file, not a folder");
    EXPECT_EQ(TarvikClaudeCodeReader::read(home.path()), TarvikIntegrationReading::notInstalled());
    fs::remove(projects());
    fs::create_directories(projects());
    const auto empty = TarvikClaudeCodeReader::read(home.path());
    // An empty reading and a missing installation both list no projects, yet they must stay
    // distinguishable. The same goes for two failures that carry the same reason.
    EXPECT_EQ(empty, TarvikIntegrationReading::read({}));
    EXPECT_NE(empty, TarvikIntegrationReading::notInstalled());
    EXPECT_NE(TarvikIntegrationReading::unreadableBecause("A"), TarvikIntegrationReading::needsAuth("A"));
    EXPECT_TRUE(TarvikIntegrationReading::needsAuth("A").projects().empty());
}

TEST_F(ClaudeCodeReaderTest, ReadsProjectsAndChatsNewestFirstWithTheirTitles)
{
    const fs::path app = elsewhere / "work/my-app";
    const fs::path tool = elsewhere / "work/tool";
    fs::create_directories(app);
    fs::create_directories(tool);
    // Among generated titles the first one wins, so this chat is expected to be called "First
    // guess".
    touch(chat(app, "old.jsonl",
               R"({"aiTitle":"First guess"})"
               "\n"
               R"({"aiTitle":"Second guess"})"
               "\n"),
          1000);
    // A title given by the person beats a generated one even when it comes later in the file. The
    // line that is not JSON and the line that holds an array are passed over without ending the
    // search.
    touch(chat(app, "new.jsonl",
               "not json\n"
               R"({"aiTitle":"Generated"})"
               "\n[1]\n"
               R"({"customTitle":"Named by the person"})"
               "\n"),
          3000);
    // Neither this file nor the hidden one below may be listed: the extension is matched by exact
    // case and a leading dot excludes a file. Their times are left at the present, so if either
    // were read it would lead the list and push lastActive past 3000.
    chat(app, "notes.JSONL", R"({"customTitle":"Not a chat"})");
    chat(app, ".hidden.jsonl", R"({"customTitle":"Hidden"})");
    touch(chat(tool, "only.jsonl", "{}"), 2000);
    fs::create_directories(projects() / ".cache");
    // This name matches no folder on disk, so the project keeps the raw name, has no path and
    // cannot be opened. The hidden .cache beside it is skipped entirely.
    fs::create_directories(projects() / "-nowhere-at-all");

    const auto reading = TarvikClaudeCodeReader::read(home.path());
    // Projects are ordered by their newest chat: 3000 for my-app, 2000 for tool. The unresolved
    // one has no chats and thus no date, and goes last even though its folder was only just
    // created.
    ASSERT_EQ(names(reading), (std::vector<std::string>{"my-app", "tool", "-nowhere-at-all"}));
    const auto& mine = reading.projects()[0];
    EXPECT_EQ(mine.path, app.string());
    EXPECT_TRUE(mine.isOpenable());
    EXPECT_EQ(mine.lastActive, tarvik::Date::fromUnix(3000));
    ASSERT_EQ(mine.chats.size(), 2u);
    EXPECT_EQ(mine.chats[0].title, "Named by the person");
    EXPECT_EQ(mine.chats[1].title, "First guess");
    EXPECT_EQ(mine.chats[1].id, "old");
    EXPECT_EQ(mine.chats[1].source, (projects() / folderNameOf(app) / "old.jsonl").string());
    EXPECT_EQ(reading.projects()[1].chats[0].title, "only") << "no title: the file's name";
    const auto& lost = reading.projects()[2];
    EXPECT_FALSE(lost.isOpenable());
    EXPECT_TRUE(lost.chats.empty());
    EXPECT_EQ(lost.lastActive, std::nullopt);
}

TEST_F(ClaudeCodeReaderTest, ResolvesFolderNamesThatHoldDashes)
{
    // Encoding loses information, since a dash may stand for a slash or for itself: a name ending
    // in "a-b-c" could mean a/b/c, a-b/c or a/b-c. Only a look at the disk settles it, so the
    // folders must exist before resolvePath is called, and a project that is gone resolves to
    // nothing.
    fs::create_directories(elsewhere / "a-b/c");
    fs::create_directories(elsewhere / "x/y-z");
    const struct {
        fs::path project;
        std::optional<fs::path> resolved;
    } cases[] = {
        {elsewhere / "a-b/c", elsewhere / "a-b/c"},
        {elsewhere / "x/y-z", elsewhere / "x/y-z"},
        {elsewhere / "gone-away", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikClaudeCodeReader::resolvePath(folderNameOf(c.project)),
                  c.resolved ? std::optional(c.resolved->string()) : std::nullopt)
            << c.project;
    // With only dashes there is no folder name to look for, and the answer is empty instead of the
    // root folder.
    EXPECT_EQ(TarvikClaudeCodeReader::resolvePath("---"), std::nullopt);
}

TEST_F(ClaudeCodeReaderTest, ATitleIsLookedForOnlyInTheFirstBytesOfWellFormedText)
{
    // One limit's worth of spaces pushes the late title out of reach: three bytes for the first
    // line, the padding and a line break put it at offset titleLimit + 4.
    const std::string padding(TarvikClaudeCodeReader::titleLimit, ' ');
    // In the second row the limit falls between the two bytes of one character, which must give no
    // title and no error. The bad byte in the third row spoils the valid line after it, because
    // the text is judged as a whole. An empty custom title does not count, so the generated one is
    // used. The escaped key spells customTitle once decoded, so a plain search of the raw text for
    // that word would miss it.
    const struct {
        const char* name;
        std::string lines;
        std::optional<std::string> title;
    } cases[] = {
        {"beyond the limit",
         "{}\n" + padding +
             "\n"
             R"({"customTitle":"Late"})",
         std::nullopt},
        {"cut mid-character", std::string(TarvikClaudeCodeReader::titleLimit - 1, 'x') + "\xC3\xA9", std::nullopt},
        {"ill-formed UTF-8",
         "\xFF\n"
         R"({"customTitle":"Hidden by bad bytes"})",
         std::nullopt},
        {"empty custom title",
         R"({"customTitle":""})"
         "\n"
         R"({"aiTitle":"Kept"})",
         "Kept"},
        {"empty file", "", std::nullopt},
        {"key written with an escape",
         R"({"type":"turn"})"
         "\n"
         R"({"\u0063ustomTitle":"Escaped"})",
         "Escaped"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikClaudeCodeReader::title(home.write("chat.jsonl", c.lines), TarvikClaudeCodeReader::titleLimit),
                  c.title)
            << c.name;
    // A file that cannot be found gives no title instead of an exception, which matters when a
    // chat disappears between listing and reading.
    EXPECT_EQ(TarvikClaudeCodeReader::title(home / "missing.jsonl", 100), std::nullopt);
}

TEST_F(ClaudeCodeReaderTest, LinksOutOfItsFolderAreNotFollowed)
{
    // A project folder and a chat file planted as links to what lies outside.
    const fs::path secret = elsewhere.write("secrets/session.jsonl", R"({"customTitle":"Outside"})");
    fs::create_directories(projects());
    // The linked project folder must vanish from the reading altogether, not appear as a project
    // without chats.
    fs::create_directory_symlink(elsewhere / "secrets", projects() / "-linked-out");
    const fs::path app = elsewhere / "app";
    fs::create_directories(app);
    chat(app, "inside.jsonl", R"({"customTitle":"Inside"})");
    // The planted link leads out of the folder and is dropped, while alias.jsonl below points to a
    // neighbour and counts as a chat of its own. That is why the title "Inside" is expected twice.
    fs::create_symlink(secret, projects() / folderNameOf(app) / "planted.jsonl");
    fs::create_symlink(projects() / folderNameOf(app) / "inside.jsonl", projects() / folderNameOf(app) / "alias.jsonl");

    const auto reading = TarvikClaudeCodeReader::read(home.path());
    ASSERT_EQ(names(reading), (std::vector<std::string>{"app"}));
    std::vector<std::string> titles;
    for (const auto& chat : reading.projects()[0].chats)
        titles.push_back(chat.title);
    std::ranges::sort(titles);
    EXPECT_EQ(titles, (std::vector<std::string>{"Inside", "Inside"})) << "a link that stays inside is read";
}

// A chat file swapped, again and again, with a link to a file outside, while the folder is read:
// whichever the listing saw, what is opened is judged again, so nothing outside is ever read.
TEST_F(ClaudeCodeReaderTest, AChatSwappedForALinkOutWhileItIsReadIsNotFollowed)
{
    const fs::path secret = elsewhere.write("session.jsonl", R"({"customTitle":"Outside"})");
    const fs::path app = elsewhere / "app";
    fs::create_directories(app);
    const fs::path inside = chat(app, "chat.jsonl", R"({"customTitle":"Inside"})");
    // The spare name lacks the .jsonl ending, so whatever lies there at a given moment is not
    // listed as a second chat.
    const fs::path spare = inside.parent_path() / "spare";
    fs::create_symlink(secret, spare);
    // RENAME_EXCHANGE swaps the two names in one atomic step, so chat.jsonl exists throughout and
    // is either the real file or the link. Deleting and recreating it would leave gaps in which
    // the reader finds nothing. The call is specific to Linux.
    std::jthread swapper([&](std::stop_token stop) {
        while (!stop.stop_requested())
            ::renameat2(AT_FDCWD, inside.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE);
    });
    int outside = 0;
    // The moment between judging a path and opening it is brief, so many readings are made to give
    // the swap a chance to land there. Readings that find no usable chat are fine; only the
    // outside title is counted.
    for (int reading = 0; reading < 3000; ++reading) {
        for (const auto& project : TarvikClaudeCodeReader::read(home.path()).projects())
            outside += static_cast<int>(
                std::ranges::count(project.chats, std::string("Outside"), &TarvikIntegrationChat::title));
    }
    // The thread ends at its next check of the stop token, and the jthread joins when it is
    // destroyed. Being declared after inside and spare, it is destroyed before the paths it refers
    // to.
    swapper.request_stop();
    EXPECT_EQ(outside, 0) << "readings that showed the outside file's title";
}

TEST(CursorReader, ListsOpenedFoldersThatAreLocalFiles)
{
    TempFolder home;
    TempFolder elsewhere;
    const fs::path storage = home / ".config/Cursor/User/workspaceStorage";
    EXPECT_EQ(TarvikCursorReader::read(home.path()), TarvikIntegrationReading::notInstalled());

    fs::create_directories(elsewhere / "my project");
    // The time is set on the workspace's folder, not on the JSON inside it, and only after the
    // write, because adding a file changes the folder's own time.
    const auto workspace = [&](const char* id, const std::string& json, double unixSeconds) {
        home.write((storage / id / "workspace.json").string(), json);
        touch(storage / id, unixSeconds);
    };
    // The escaped space has to be decoded before the path is looked up, since the folder on disk
    // is called "my project".
    workspace("aaa", R"({"folder":"file://)" + (elsewhere / "my%20project").string() + "\"}", 2000);
    // A folder that no longer exists is still listed, but cannot be opened.
    workspace("bbb", R"({"folder":"file://)" + (elsewhere / "deleted").string() + "\"}", 3000);
    // This entry and the three after it must be left out: a remote folder, a workspace without a
    // folder key, a file of more than 2 MiB (2 << 20 is 2,097,152 bytes of path) and an array
    // where an object is expected. All have the latest time, 4000, so one let through by mistake
    // would head the list.
    workspace("ccc", R"({"folder":"vscode-remote://ssh-remote+host/srv"})", 4000);
    workspace("ddd", R"({"configuration":"file:///x.code-workspace"})", 4000);
    workspace("eee", "{\"folder\":\"file:///" + std::string(2 << 20, 'x') + "\"}", 4000);
    workspace("fff", "[]", 4000);

    const auto reading = TarvikCursorReader::read(home.path());
    ASSERT_EQ(names(reading), (std::vector<std::string>{"deleted", "my project"}));
    const auto& deleted = reading.projects()[0];
    // The id comes from the storage folder's name, not from the project path, which may be gone.
    EXPECT_EQ(deleted.id, "bbb");
    EXPECT_FALSE(deleted.isOpenable());
    const auto& kept = reading.projects()[1];
    EXPECT_EQ(kept.path, (elsewhere / "my project").string());
    EXPECT_EQ(kept.lastActive, tarvik::Date::fromUnix(2000));
    EXPECT_TRUE(kept.chats.empty());
    EXPECT_EQ(kept.unreadable, "Cursor keeps this workspace's chats in its own database. ViruviRedaro reads the "
                               "folder, not the conversation.");
}

TEST(LocalWorkRecords, KindsAndJson)
{
    EXPECT_EQ(tarvik::enumFromRawName<TarvikIntegrationKind>("cursor"), TarvikIntegrationKind::cursor);
    // Kinds are matched by exact raw name; the title shown to people, such as "Claude Code", is
    // not accepted in its place.
    for (const char* notAKind : {"Cursor", "claudecode", "Claude Code", "GitHub"})
        EXPECT_EQ(tarvik::enumFromRawName<TarvikIntegrationKind>(notAKind), std::nullopt) << notAKind;
    EXPECT_EQ(tarvik::integrationKind::title(tarvik::integrationKind::allCases.front()), "Claude Code");

    const TarvikIntegrationProject bare{"id", "name", std::nullopt, {}, std::nullopt, std::nullopt};
    // Absent optionals are omitted, but chats is written even when empty. Reading depends on that:
    // the record further down without chats fails under that key.
    EXPECT_EQ(kit::write(bare), tarvik::json::parse(R"({"id":"id","name":"name","chats":[]})"));
    EXPECT_EQ(kit::roundTrip(bare), bare);
    const TarvikIntegrationProject full{"id", "n", "/p", {{"c", "t", tarvik::Date{2}, "/s"}}, tarvik::Date{3}, "why"};
    EXPECT_EQ(kit::roundTrip(full), full);
    EXPECT_NE(std::hash<TarvikIntegrationProject>{}(full), std::hash<TarvikIntegrationProject>{}(bare));
    EXPECT_EQ(kit::readFailure<TarvikIntegrationProject>(R"({"id":"i","name":"n"})").path, "chats");
    EXPECT_EQ(kit::read<TarvikIntegrationChat>(R"({"id":"c","title":"t"})"),
              (TarvikIntegrationChat{"c", "t", std::nullopt, std::nullopt}));
}

TEST(GitHubReader, AsksForOnePageAndReadsRepositoriesNewestFirst)
{
    // The third argument replaces the host, and leaving it out falls back to the public GitHub
    // address, as the second request shows. The page number goes into the query, so each further
    // page takes a request of its own.
    const auto first = TarvikGitHubReader::request("tok", 1, "http://127.0.0.1:9");
    EXPECT_EQ(first.url, "http://127.0.0.1:9/user/repos?per_page=100&page=1&sort=updated&"
                         "affiliation=owner,collaborator,organization_member");
    EXPECT_EQ(TarvikGitHubReader::request("tok", 2).url,
              "https://api.github.com/user/repos?per_page=100&page=2&sort=updated&"
              "affiliation=owner,collaborator,organization_member");
    // Headers are compared as a vector, so their order counts as well as their contents.
    EXPECT_EQ(first.headers, (std::vector<tarvik::http::Header>{{"Authorization", "Bearer tok"},
                                                                {"Accept", "application/vnd.github+json"},
                                                                {"X-GitHub-Api-Version", "2022-11-28"}}));

    // The entries are out of order on purpose. The result should run ada/new (2024), ada/old
    // (2023), then ada/undated: its May 2024 date would have put it first, but the fraction of a
    // second makes it unreadable and an undated repository sorts last. The entry without clone_url
    // is dropped.
    const auto repositories = TarvikGitHubReader::repositories(R"([
        {"id":"text","full_name":"ada/undated","clone_url":"u1","updated_at":"2024-05-01T12:30:00.250Z"},
        {"id":42,"full_name":"ada/old","clone_url":"u2","updated_at":"2023-01-01T00:00:00Z","private":true,
         "description":"Old one"},
        {"full_name":"ada/no-clone"},
        {"id":7,"full_name":"ada/new","clone_url":"u3","updated_at":"2024-01-01T00:00:00Z","private":null}])");
    ASSERT_EQ(repositories.size(), 3u);
    EXPECT_EQ(repositories[0].fullName, "ada/new");
    // A null for private is read as false and does not fail the whole reply.
    EXPECT_FALSE(repositories[0].isPrivate);
    EXPECT_EQ(repositories[1].id, "42");
    EXPECT_TRUE(repositories[1].isPrivate);
    EXPECT_EQ(repositories[1].describedAs, "Old one");
    EXPECT_EQ(repositories[2].id, "ada/undated") << "an id that is no integer gives the full name";
    EXPECT_EQ(repositories[2].updated, std::nullopt) << "fractional seconds are not read";
    EXPECT_EQ(kit::roundTrip(repositories[1]), repositories[1]);

    // Valid JSON that is not an array, like GitHub's error message, gives an empty list, whereas
    // text that is not JSON throws. A caller cannot tell a refusal from an account without
    // repositories by this result alone, so it has to look at the HTTP status first.
    EXPECT_TRUE(TarvikGitHubReader::repositories(R"({"message":"Bad credentials"})").empty());
    EXPECT_THROW(TarvikGitHubReader::repositories("<html>"), tarvik::json::DecodeError);
}
