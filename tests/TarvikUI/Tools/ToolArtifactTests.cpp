/*
 * Checks what an artifact gives for its payload, which addresses count as web links, how files get
 * into the share folder, and what the card reports after save or share. The tests that write files
 * set up a TarvikHome before they ask for the share folder. The card test also replaces the shared
 * file manager with one that records the files it is told to show. A write hands back either a
 * file or a failure text, and the card is expected to show that text as its status.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Toolbox/ToolArtifact.hpp"
#include "TarvikUI/Tools/ToolArtifactCard.hpp"
#include "TarvikViews/FileManager.hpp"
#include "TarvikViews/TestHost.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

using namespace tarvik::views;

namespace tool_artifact_test {

using Artifact = TarvikToolArtifact;

// Gives each artifact a fresh random id, so two calls with the same arguments do not compare
// equal. The equality test copies an artifact for that reason.
Artifact artifact(Artifact::Payload payload, std::string filename = "notes.md", TarvikTool tool = TarvikTool::docs)
{
    return {tarvik::Uuid::random(), tool, "Notes", std::move(payload), std::move(filename)};
}

// Read in binary mode so that the bytes are compared unchanged. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Records what would have been shown in the file manager.
struct ShownFiles final : FileManager {
    std::vector<std::filesystem::path> shown;
    void showItem(const std::filesystem::path& file) override { shown.push_back(file); }
};

// Installs the recording file manager for the life of the object and resets the shared one
// afterwards. The test reads the recorded paths through files.
struct FakeFileManager {
    std::shared_ptr<ShownFiles> files = std::make_shared<ShownFiles>();
    FakeFileManager() { FileManager::setShared(files); }
    ~FakeFileManager() { FileManager::setShared(nullptr); }
};

} // namespace tool_artifact_test

using namespace tool_artifact_test;

TEST(ToolArtifact, GivesBytesTextAndAddressByPayload)
{
    // A missing value and an empty one mean different things: empty Markdown has bytes, zero of
    // them, and can be saved, while a remote file has none. Text that is not valid UTF-8 still has
    // a preview but gives no bytes. Image bytes are passed on without having to decode.
    const struct {
        const char* name;
        Artifact::Payload payload;
        std::optional<std::string> bytes;
        std::optional<std::string> text;
        std::optional<std::string> url;
    } cases[] = {
        {"markdown", Artifact::Markdown{"# Hi"}, "# Hi", "# Hi", std::nullopt},
        {"empty markdown is zero bytes", Artifact::Markdown{""}, "", "", std::nullopt},
        {"plain text", Artifact::PlainText{"graph TD"}, "graph TD", "graph TD", std::nullopt},
        {"text that is not UTF-8", Artifact::PlainText{"\xFF\xFE"}, std::nullopt, "\xFF\xFE", std::nullopt},
        {"image bytes that do not decode", Artifact::ImageData{"\x89PNG broken"}, "\x89PNG broken", std::nullopt,
         std::nullopt},
        {"remote file", Artifact::RemoteFile{"https://x.test/a.mp3"}, std::nullopt, std::nullopt,
         "https://x.test/a.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Artifact a = artifact(c.payload);
        EXPECT_EQ(a.fileBytes(), c.bytes);
        EXPECT_EQ(a.previewText(), c.text);
        EXPECT_EQ(a.remoteURL(), c.url);
    }
    Artifact one = artifact(Artifact::Markdown{"x"});
    Artifact other = one;
    EXPECT_EQ(one, other);
    // The id takes part in the comparison, so equal content alone does not make two artifacts
    // equal.
    other.id = tarvik::Uuid::random();
    EXPECT_NE(one, other);
}

TEST(ToolArtifact, OnlyWebAddressesCountAsLinks)
{
    // The scheme may be in capitals, and a numeric host with a port is accepted.
    for (const char* url : {"https://x.test/a.png", "HTTP://x.test/", "http://127.0.0.1:8080/clip.mp4"})
        EXPECT_TRUE(tarvik::isWebAddress(url)) << url;
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,hi", "ftp://x.test/a",
                            "//x.test/a", "x.test/a.png", "", "https://"})
        EXPECT_FALSE(tarvik::isWebAddress(url)) << url;
}

TEST(ToolArtifact, WritesOnlyIntoThePrivateShareFolder)
{
    const tarvik::testing::TarvikHome home;
    const std::filesystem::path folder = tarvik::artifactShareFolder();
    EXPECT_EQ(folder.parent_path(), tarvik::folders::temporary());
    // Slashes and control characters become "-", so "/etc/passwd" turns into the plain name
    // "-etc-passwd" and cannot lead out of the folder. The names "", "." and ".." name no file of
    // their own and are replaced by "artifact".
    const struct {
        std::string name;
        std::string written;
    } names[] = {
        {"deck.md", "deck.md"}, {"../../x", "-.-x"}, {"/etc/passwd", "-etc-passwd"}, {"a/b", "a-b"},
        {"..", "artifact"},     {"", "artifact"},    {"bell\x07.txt", "bell-.txt"},  {".", "artifact"},
    };
    for (const auto& entry : names) {
        SCOPED_TRACE(entry.name);
        const auto result = tarvik::writeArtifactFile("body of " + entry.name, entry.name);
        // Has to end the test on failure, because the lines below dereference the file.
        ASSERT_TRUE(result.file) << result.failure;
        EXPECT_EQ(result.file->parent_path(), folder);
        EXPECT_EQ(contents(*result.file), "body of " + entry.name);
        EXPECT_EQ(result.file->filename().string().find('/'), std::string::npos);
    }
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    // The mask leaves the permission bits: read, write and enter for the owner, nothing for group
    // and others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The same name again replaces the file.
    ASSERT_TRUE(tarvik::writeArtifactFile("second", "deck.md").file);
    EXPECT_EQ(contents(folder / "deck.md"), "second");
    EXPECT_FALSE(std::filesystem::exists(tarvik::folders::temporary() / "x"));
}

TEST(ToolArtifact, RefusesAShareFolderThatIsNotPrivateOrNotAFolder)
{
    const tarvik::testing::TarvikHome home;
    const std::filesystem::path folder = tarvik::artifactShareFolder();
    std::filesystem::create_directories(folder);
    // Set in a separate step because the process's umask may take bits away when a folder is
    // created. The folder exists before the write, so the writer has to refuse it rather than make
    // its own.
    std::filesystem::permissions(folder, std::filesystem::perms(0777));
    auto result = tarvik::writeArtifactFile("x", "a.txt");
    EXPECT_FALSE(result.file);
    EXPECT_FALSE(result.failure.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "a.txt"));

    // This works on an empty folder, so it relies on the refused write having left nothing behind.
    std::filesystem::remove(folder);
    // The stream is a temporary, so the file is closed and on disk before the next write is tried.
    std::ofstream(folder) << "a file where the folder goes";
    result = tarvik::writeArtifactFile("x", "a.txt");
    EXPECT_FALSE(result.file);
    EXPECT_FALSE(result.failure.empty());
}

TEST(ToolArtifactCard, SaveAndShareEndWithWhatHappened)
{
    const tarvik::testing::TarvikHome home;
    const FakeFileManager manager;
    const std::string save = TarvikL10n::s("tool.artifact.save");
    const std::string share = TarvikL10n::s("tool.artifact.share");
    const std::string saved = TarvikL10n::s("tool.artifact.saved");

    // The blocks below share the home and the file manager but use a host each. The list of shown
    // files carries over, so its size must stay at 1 after the first block.
    int savedToLibrary = 0;
    {
        TestHost host(
            View(TarvikToolArtifactCard(artifact(Artifact::Markdown{""}, "../empty.md"), [&] { ++savedToLibrary; })),
            {420, 400});
        host.find(label(save)).tap();
        EXPECT_EQ(savedToLibrary, 1);
        EXPECT_TRUE(host.contains(text(saved)));
        ASSERT_EQ(manager.files->shown.size(), 1u);
        // The slash in "../empty.md" has become "-", so the file lies inside the share folder. The
        // payload is empty text, which still counts as something to save.
        EXPECT_EQ(manager.files->shown[0], tarvik::artifactShareFolder() / ".-empty.md");
        EXPECT_EQ(contents(manager.files->shown[0]), "");
    }
    {
        // A remote file offers its link and writes nothing.
        TestHost host(View(TarvikToolArtifactCard(artifact(Artifact::RemoteFile{"https://x.test/a.zip"}))), {420, 400});
        host.find(label(share)).tap();
        // Still the one file from the save above: sharing a link shows nothing in the file
        // manager.
        EXPECT_EQ(manager.files->shown.size(), 1u);
        EXPECT_FALSE(host.contains(text(saved)));
    }
    {
        // Nothing to write: the status says so, never that it was saved.
        TestHost host(View(TarvikToolArtifactCard(artifact(Artifact::PlainText{"\xFF"}))), {420, 400});
        host.find(label(save)).tap();
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("tool.artifact.nobytes"))));
        EXPECT_FALSE(host.contains(text(saved)));
    }
    {
        // A share folder that cannot be made: the write's failure is the status.
        std::filesystem::remove_all(tarvik::artifactShareFolder());
        // The folder left by the first save has to be removed beforehand, since a file cannot be
        // opened at the path of a folder.
        std::ofstream(tarvik::artifactShareFolder()) << "in the way";
        TestHost host(View(TarvikToolArtifactCard(artifact(Artifact::Markdown{"# Hi"}))), {420, 400});
        host.find(label(save)).tap();
        EXPECT_FALSE(host.contains(text(saved)));
        // The status must name the path that was in the way, not just say that saving failed.
        EXPECT_TRUE(host.contains(textContaining(tarvik::artifactShareFolder().string())));
        EXPECT_EQ(manager.files->shown.size(), 1u);
    }
}

TEST(ToolArtifactCard, ExcerptStopsAtFourThousandCharacters)
{
    const std::string exact(4000, 'a');
    EXPECT_EQ(TarvikToolArtifactCard::excerpt(exact), exact);
    // One character over the limit: the first 4,000 stay and an ellipsis (E2 80 A6) takes the
    // place of the rest.
    EXPECT_EQ(TarvikToolArtifactCard::excerpt(exact + "b"), exact + "\xE2\x80\xA6");
    // Characters, not bytes: 4,000 accented letters fit whole.
    std::string accented;
    // Each letter is an "e" followed by a combining accent, three bytes and two code points. The
    // text is 12,000 bytes and 8,000 code points long but 4,000 characters as a reader sees them,
    // so it must not be cut.
    for (int i = 0; i < 4000; ++i)
        accented += "e\xCC\x81";
    EXPECT_EQ(TarvikToolArtifactCard::excerpt(accented), accented);
}
