/*
 * Covers the Figma connector from pasted text to listed frames. A link or bare key is reduced to a
 * file key, the file is requested, and its top-level frames become items whose ids join the file
 * key and the frame name, which fetch later takes apart again. Files that were read are remembered
 * in user defaults through static functions, and a search without a link offers them after the
 * account. The tests fill the server with small file documents and check the items, the requests
 * and the remembered list together.
 */
#include "TarvikUI/Connectors/FigmaConnector.hpp"

#include "ServiceFixture.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UserDefaults.hpp"

using Kind = TarvikConnectorError::Kind;
using Recent = TarvikFigmaConnector::RecentFile;

class FigmaConnectorTest : public tarvik::testing::ServiceFixture {
protected:
    FigmaConnectorTest() : ServiceFixture(TarvikConnectorKind::figma) {}

    // Of these nodes only Hero, Button and the second Hero are to be listed: frames, components
    // and sections directly under a page. The text node, the group and the frame inside the group
    // stay out. The spaces around the file name are deliberate, as they show where it is trimmed.
    static constexpr const char* designFile =
        R"({"name": " Landing ", "document": {"name": "Document", "type": "DOCUMENT",
        "children": [
          {"name": "Cover", "type": "CANVAS", "children": [
            {"name": "Hero", "type": "FRAME"}, {"name": "Note", "type": "TEXT"},
            {"name": "Group", "type": "GROUP", "children": [{"name": "Deep", "type": "FRAME"}]}]},
          {"name": "Parts", "type": "CANVAS", "children": [
            {"name": "Button", "type": "COMPONENT"}, {"name": "Hero", "type": "SECTION"}]}]}})";

    tarvik::testing::TarvikHome home;
    TarvikFigmaConnector figma;
};

TEST(FigmaFileKey, LinksAndBareKeys)
{
    const struct {
        const char* text;
        std::optional<std::string> key;
    } cases[] = {
        {"https://www.figma.com/design/AbC123xyz/Landing-Page?node-id=1-2", "AbC123xyz"},
        {"https://figma.com/file/AbC123xyz/Landing", "AbC123xyz"},
        {"https://www.figma.com/proto/AbC123xyz?x=1", "AbC123xyz"},
        {"https://www.figma.com/board/AbC123xyz", "AbC123xyz"},
        {"https://www.figma.com/files/recent", std::nullopt},
        {"https://www.figma.com/design/", std::nullopt},
        {"ABCDEFGHIJ12345", "ABCDEFGHIJ12345"},
        {"ABCDEFGHIJ1234", std::nullopt},
        {"ABCDEFGHIJ 12345", std::nullopt},
        {"ÄBCDÉFGHÏJ12345", "ÄBCDÉFGHÏJ12345"},
        {"https://example.com/design/AbC123xyz", std::nullopt},
    };
    // A link must be on figma.com, with or without www, and have design, file, proto or board
    // before the key. A bare key has a minimum length that links do not: 15 characters pass and 14
    // do not. Accented letters are accepted, but a space rules the text out.
    for (const auto& c : cases)
        EXPECT_EQ(TarvikFigmaConnector::fileKey(c.text), c.key) << c.text;
}

TEST_F(FigmaConnectorTest, ALinkListsTheTopLevelFramesAndRemembersTheFile)
{
    storeKey("figd_token");
    server.reply("/v1/files/AbC123xyz", json(designFile));
    // The spaces around the link must be trimmed before it is recognised.
    const auto items = figma.search(" https://www.figma.com/design/AbC123xyz/Landing?node-id=1 ");
    ASSERT_EQ(items.size(), 3u);
    // The subtitle joins the file name, exactly as sent, to the page name. That is why " Landing "
    // leaves two spaces before the dot.
    EXPECT_EQ(items[0],
              (TarvikConnectorItem{"AbC123xyz:Hero", "Hero", " Landing  · Cover", TarvikConnectorKind::figma}));
    EXPECT_EQ(items[1].id, "AbC123xyz:Button");
    EXPECT_EQ(items[2].subtitle, " Landing  · Parts");
    EXPECT_EQ(server.requests().back().target, "/v1/files/AbC123xyz?depth=2");
    EXPECT_EQ(server.requests().back().header("X-Figma-Token"), "figd_token");
    // The remembered name is trimmed, unlike the one in the subtitles.
    EXPECT_EQ(TarvikFigmaConnector::recentFiles(), (std::vector<Recent>{{"AbC123xyz", "Landing"}}));

    EXPECT_EQ(figma.fetch("AbC123xyz:Hero"), "Hero —  Landing  · Cover");
    // The "recent:" prefix selects the whole file instead of one frame, and names used twice are
    // listed twice.
    EXPECT_EQ(figma.fetch("recent:AbC123xyz"), TarvikL10n::s("figma.recent.fetch", {"Hero, Button, Hero"}));
    // The file's own name is no valid frame name once the file has frames. An empty name and an id
    // without a colon are not found either.
    EXPECT_EQ(errorKind([&] { figma.fetch("AbC123xyz: Landing "); }), Kind::notFound);
    EXPECT_EQ(errorKind([&] { figma.fetch("AbC123xyz:"); }), Kind::notFound);
    EXPECT_EQ(errorKind([&] { figma.fetch("nocolon"); }), Kind::notFound);

    server.reply("/v1/files/EmptyFile123456", json(R"({"name": "Blank", "document": {"name": "D", "type": "DOCUMENT",
        "children": [{"name": "Page", "type": "CANVAS"}]}})"));
    // A file whose pages hold no frames still gives one item, standing for the whole file and
    // carrying its name in the id.
    EXPECT_EQ(figma.importFrames("EmptyFile123456"),
              (std::vector<TarvikConnectorItem>{
                  {"EmptyFile123456:Blank", "Blank", TarvikL10n::s("figma.file.whole"), TarvikConnectorKind::figma}}));
    EXPECT_EQ(failure([&] { figma.importFrames("not a link"); }), TarvikL10n::s("figma.badlink"));
}

TEST_F(FigmaConnectorTest, WithoutALinkSearchAnswersTheAccountAndTheRememberedFiles)
{
    storeKey("figd_token");
    server.reply("/v1/me", json(R"({"email": "ada@example.com"})"));
    EXPECT_EQ(figma.search(""),
              (std::vector<TarvikConnectorItem>{
                  {"me", "ada@example.com", TarvikL10n::s("figma.paste.hint"), TarvikConnectorKind::figma}}));
    // The list holds eight, newest first, so adding key8 pushes out key0.
    for (int index = 0; index < 9; ++index)
        TarvikFigmaConnector::remember("key" + std::to_string(index), "File " + std::to_string(index));
    // Remembering a known file moves it to the front instead of adding it twice, and a blank name
    // is replaced by the key. The order is then key5, key8, key7, key6, key4, key3, key2, key1.
    TarvikFigmaConnector::remember("key5", "  ");
    const auto recent = TarvikFigmaConnector::recentFiles();
    ASSERT_EQ(recent.size(), 8u);
    EXPECT_EQ(recent[0], (Recent{"key5", "key5"}));
    EXPECT_EQ(recent[1].key, "key8");
    EXPECT_EQ(recent[7].key, "key1");

    server.reply("/v1/me", json(R"({"handle": "ada", "email": "ada@example.com"})"));
    // Text that is neither a link nor a key is treated like an empty search. The account and eight
    // files make nine items, and the handle is preferred to the email.
    const auto items = figma.search("anything");
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0].title, "ada");
    EXPECT_EQ(items[1], (TarvikConnectorItem{"recent:key5", "key5", TarvikL10n::s("figma.recent.subtitle"),
                                             TarvikConnectorKind::figma}));
    EXPECT_EQ(figma.fetch("me"), TarvikL10n::s("figma.paste.hint"));

    // One unreadable entry empties the whole list, even though the entry before it is sound.
    tarvik::UserDefaults::standard()->setValue(TarvikFigmaConnector::recentFilesKey,
                                               tarvik::json::parse(R"([{"key": "a", "name": "A"}, {"key": 1}])"));
    EXPECT_TRUE(TarvikFigmaConnector::recentFiles().empty());
}

TEST_F(FigmaConnectorTest, StatusesAndUnreadableFiles)
{
    storeKey("figd_token");
    const std::string error = R"({"status": 1, "err": "no"})";
    // For 429 and 500 the shown text comes from the status; the "err" text in the body is not
    // used.
    const FailureCase cases[] = {{401, error, Kind::unauthorised},
                                 {403, error, Kind::unauthorised},
                                 {404, error, Kind::notFound},
                                 {429, error, Kind::failed, "HTTP 429"},
                                 {500, error, Kind::failed, "HTTP 500"}};
    for (const auto& c : cases)
        expectFailure("/v1/me", c, [&] { figma.search(""); });

    // The frame has no name, so decoding fails, and the message must give the path to the missing
    // field. The file is not remembered, because that requires a successful read.
    server.reply("/v1/files/Broken12345678901", json(R"({"name": "B", "document": {"name": "D", "type": "DOCUMENT",
        "children": [{"name": "Page", "type": "CANVAS", "children": [{"type": "FRAME"}]}]}})"));
    EXPECT_NE(failure([&] { figma.importFrames("Broken12345678901"); }).find("document.children[0].children[0].name"),
              std::string::npos);
    EXPECT_TRUE(TarvikFigmaConnector::recentFiles().empty());
}
