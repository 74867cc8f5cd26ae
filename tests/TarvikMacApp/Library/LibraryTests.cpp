/*
 * Tests the library as plain data: filing, moving, updating and removing chats, and reading the
 * whole from JSON. Edits are checked against chat ids in order or against a fresh, untouched
 * document. Reading has a fast way and a lenient way that must agree on the library and on the
 * losses, and a repeated key in the text is what sends a reading the lenient way. Losses are the
 * paths of the parts that reading had to give up, in the order it met them.
 */
#include "TarvikMacApp/Library/MacLibrary.hpp"
#include "TarvikPlatform/Json.hpp"

#include "Fixtures.hpp"
#include "Support/ErrorOf.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using library::chat;
using library::folder;
using library::uuid;

// Keeps the folder's order and any repeated ids, so comparing the result checks both.
std::vector<tarvik::Uuid> chatIDs(const TarvikMacFolder& holder)
{
    std::vector<tarvik::Uuid> ids;
    for (const auto& each : holder.chats)
        ids.push_back(each.id);
    return ids;
}

// Makes a new document on each call, so a test can compare its edited one with an untouched one.
TarvikMacLibrary workAndHome()
{
    return {{folder(1, "Work", {chat(10), chat(11)}), folder(2, "Home", {chat(12)})}, {}};
}

TEST(MacLibrary, AddFilesFirstOrIntoANewProjectsFolder)
{
    auto document = workAndHome();
    // No folder is wished for here and an unknown one on the next line. Each call makes a new
    // folder, even though the first has just made "Projects", so two folders become four.
    document.add(chat(20), std::nullopt);
    document.add(chat(21), uuid(99));
    ASSERT_EQ(document.folders.size(), 4u);
    EXPECT_EQ(document.folders[2].name, "Projects");
    EXPECT_EQ(chatIDs(document.folders[2]), std::vector{uuid(20)});
    EXPECT_EQ(chatIDs(document.folders[3]), std::vector{uuid(21)});
    EXPECT_EQ(document.folders[0], workAndHome().folders[0]);

    // New chats go to the front: 22 is put before 12, then 23 before 22.
    document.add(chat(22), uuid(2));
    document.add(chat(23), uuid(2));
    EXPECT_EQ(chatIDs(document.folders[1]), (std::vector{uuid(23), uuid(22), uuid(12)}));
}

TEST(MacLibrary, Move)
{
    auto document = workAndHome();
    // Chat 11 is already in folder 1 and must stay second there; taking it out and filing it again
    // would bring it to the front.
    document.move(uuid(11), uuid(1));
    EXPECT_EQ(document, workAndHome());
    // An unknown chat changes nothing and makes no folder.
    document.move(uuid(77), uuid(2));
    EXPECT_EQ(document, workAndHome());

    document.move(uuid(11), uuid(2));
    EXPECT_EQ(chatIDs(document.folders[0]), std::vector{uuid(10)});
    EXPECT_EQ(chatIDs(document.folders[1]), (std::vector{uuid(11), uuid(12)}));

    // An unknown folder leads to a new "Projects" folder, and "Work" stays although its last chat
    // has left it.
    document.move(uuid(10), uuid(99));
    ASSERT_EQ(document.folders.size(), 3u);
    EXPECT_TRUE(document.folders[0].chats.empty());
    EXPECT_EQ(document.folders[2].name, "Projects");
    EXPECT_EQ(chatIDs(document.folders[2]), std::vector{uuid(10)});
}

TEST(MacLibrary, DuplicateIdsUpdateTheFirstAndRemoveAll)
{
    // Chat 10 is in both folders. Updating and looking up stop at the first one in folder order,
    // while removing takes every one.
    TarvikMacLibrary document{{folder(1, "A", {chat(10)}), folder(2, "B", {chat(11), chat(10)})}, {}};
    auto changed = chat(10);
    changed.title = "Renamed";
    document.update(changed);
    EXPECT_EQ(document.folders[0].chats[0].title, "Renamed");
    // The second chat 10 keeps its old title.
    EXPECT_EQ(document.folders[1].chats[1].title, "Chat 10");
    EXPECT_EQ(document.chat(uuid(10))->title, "Renamed");
    EXPECT_EQ(document.folderHolding(uuid(10))->id, uuid(1));

    const auto before = document;
    // Updating a chat the library does not hold must not add it.
    document.update(chat(55));
    EXPECT_EQ(document, before);

    document.remove(uuid(10));
    EXPECT_TRUE(document.folders[0].chats.empty());
    EXPECT_EQ(chatIDs(document.folders[1]), std::vector{uuid(11)});
    EXPECT_FALSE(document.chat(uuid(10)));
    EXPECT_FALSE(document.folderHolding(uuid(10)));
}

// Chats 10 and 12 are both last active at 100, so they keep their folder order after 13 (900) and
// 11 (500).
TEST(MacLibrary, AllChatsLatestFirstStable)
{
    TarvikMacLibrary document{
        {folder(1, "A", {chat(10, 100), chat(11, 500)}), folder(2, "B", {chat(12, 100), chat(13, 900)})}, {}};
    std::vector<tarvik::Uuid> ids;
    for (const auto& each : document.allChats())
        ids.push_back(each.id);
    EXPECT_EQ(ids, (std::vector{uuid(13), uuid(11), uuid(10), uuid(12)}));
}

TEST(MacLibrary, AvailableFolderName)
{
    // Names are compared without regard to case, beyond ASCII too, and the first free number from
    // 2 is added. With "projects" and "Projects 2" taken, "Projects" becomes "Projects 3"; with
    // "projects 3" taken instead, the gap is used and gives "Projects 2". The wish keeps its own
    // spelling, so "team" beside "Team" gives "team 2".
    const std::vector<std::tuple<std::vector<std::string>, std::string, std::string>> cases{
        {{"projects", "Projects 2"}, "Projects", "Projects 3"},
        {{"Work"}, "Projects", "Projects"},
        {{"Team"}, "team", "team 2"},
        {{"Projects", "projects 3"}, "Projects", "Projects 2"},
        {{"\u00c9T\u00c9"}, "\u00e9t\u00e9", "\u00e9t\u00e9 2"},
    };
    for (const auto& [names, wish, expected] : cases) {
        TarvikMacLibrary document;
        unsigned id = 1;
        for (const auto& name : names)
            document.folders.push_back(folder(id++, name));
        EXPECT_EQ(document.availableFolderName(wish), expected) << wish;
    }
}

TEST(MacLibrary, DropEmptyChatsKeepsFolders)
{
    auto empty = chat(10);
    empty.turns.clear();
    // The empty chat stands alone in one folder and between two others in the next, so both an
    // emptied folder and the order of the remaining chats are checked.
    TarvikMacLibrary document{{folder(1, "A", {empty}), folder(2, "B", {chat(11), empty, chat(12)})}, {}};
    document.dropEmptyChats();
    EXPECT_TRUE(document.folders[0].chats.empty());
    EXPECT_EQ(chatIDs(document.folders[1]), (std::vector{uuid(11), uuid(12)}));
}

TEST(MacLibrary, RepoName)
{
    // The path on disk wins over the remote, and the last part that is not empty is the name:
    // "a//b/" gives "b". Text without such a part comes back whole, so "///" stays "///" and ""
    // stays "", which differs from having no name at all.
    const std::vector<std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<std::string>>>
        cases{
            {"/Users/a/code/app", "x/y", "app"},
            {"/Users/a/src/site/", std::nullopt, "site"},
            {std::nullopt, "owner/app", "app"},
            {std::nullopt, "a//b/", "b"},
            {std::nullopt, "", ""},
            {std::nullopt, "///", "///"},
            {std::nullopt, std::nullopt, std::nullopt},
        };
    for (const auto& [repoPath, remote, expected] : cases) {
        auto subject = chat(1);
        subject.repoPath = repoPath;
        subject.remote = remote;
        EXPECT_EQ(subject.repoName(), expected) << repoPath.value_or("-") << " " << remote.value_or("-");
    }
}

TEST(MacLibrary, HashesOverEveryField)
{
    auto first = chat(10);
    auto second = chat(10);
    second.unread = 1;
    // The second chat differs only in its unread count and must count as another chat, while the
    // third equals the first, so two remain.
    const std::unordered_set<TarvikMacChat> chats{first, second, chat(10)};
    EXPECT_EQ(chats.size(), 2u);
    auto other = folder(1, "A", {first});
    other.isExpanded = false;
    // Unequal values may share a hash in general; this pair must not, because that shows
    // isExpanded goes into the hash.
    EXPECT_NE(std::hash<TarvikMacFolder>{}(folder(1, "A", {first})), std::hash<TarvikMacFolder>{}(other));
}

TEST(MacLibrary, JsonRoundTripsWithAndWithoutOptionalFields)
{
    // Stands in for dates missing from the text. Every chat here has its dates written, so 123
    // must not turn up in the result.
    const tarvik::Date now{123};
    for (const auto& document : {library::fullLibrary(), workAndHome(), TarvikMacLibrary{}}) {
        const auto text = tarvik::json::dump(tarvik::json::encode(document));
        EXPECT_EQ(TarvikMacLibrary::read(text, now), document);
    }
    const auto written = tarvik::json::encode(workAndHome());
    const auto& firstChat = written["folders"][0]["chats"][0];
    // Empty optional fields are left out of the text, not written as null.
    for (const char* key : {"repoPath", "remote", "model"})
        EXPECT_FALSE(firstChat.contains(key)) << key;
    EXPECT_EQ(firstChat["run"], tarvik::json::parse(R"({"thisMac":{}})"));
    // The digits of the id are the decimal number given to uuid(), which lets tests write ids by
    // hand in JSON.
    EXPECT_EQ(firstChat["id"], "00000000-0000-4000-8000-000000000010");
}

TEST(MacLibrary, FilesWrittenHereAndFilesThatNeedMendingReadAlike)
{
    // A file as written here takes the fast way; the same file with a repeated key needs the
    // lenient reader (the last value counts). Both must give the same library and losses.
    const tarvik::Date now{123};
    auto rich = library::fullLibrary();
    rich.folders[0].chats[0].turns.edit()[0].text = "quote \" \u00e9 \U0001F600 \n";
    // More than 32 bits can hold, so a reader that went through a narrower number would change it.
    rich.folders[0].chats[0].unread = 9000000000;
    for (const auto& document : {rich, workAndHome(), TarvikMacLibrary{}}) {
        auto text = tarvik::json::dump(tarvik::json::encode(document));
        // A settings value the settings reader mends, read by both ways alike.
        const std::string hired = "\"hiredAgents\":[";
        const auto at = text.find(hired) + hired.size();
        // Puts a number where an agent's name belongs. The comma is needed only when names follow:
        // "[]" becomes "[1]", and a list starting with "writer" becomes one starting with 1 and
        // then "writer".
        text.insert(at, text[at] == ']' ? "1" : "1,");
        tarvik::ReadLosses fast;
        tarvik::ReadLosses lenient;
        const auto fastRead = TarvikMacLibrary::read(text, now, &fast);
        // The opening brace is cut off and replaced, so "folders" comes twice. The empty object
        // given first loses to the real list after it.
        const auto lenientRead = TarvikMacLibrary::read("{\"folders\": {}," + text.substr(1), now, &lenient);
        // Only the folders can equal the original, since the damaged agents list is lost from the
        // settings.
        EXPECT_EQ(fastRead.folders, document.folders);
        EXPECT_EQ(fastRead, lenientRead);
        EXPECT_EQ(fast, lenient);
        EXPECT_EQ(fast, tarvik::ReadLosses{"settings.hiredAgents"});
    }
}

TEST(MacLibrary, AFolderOfManyChatsReadsInOrderAndOneThatNeedsMendingSendsItAllTheLenientWay)
{
    // Enough chats to be read on several threads.
    const tarvik::Date now{123};
    // Ids 100 to 699 make 600 chats, each last active at its own id, so a chat read out of place
    // would show up in the comparison.
    std::vector<TarvikMacChat> many;
    for (unsigned id = 100; id < 700; ++id)
        many.push_back(chat(id, id));
    const TarvikMacLibrary document{{folder(1, "Work", many), folder(2, "Home", {chat(12)})}, {}};
    const auto text = tarvik::json::dump(tarvik::json::encode(document));
    EXPECT_EQ(TarvikMacLibrary::read(text, now), document);

    // A repeated key in one chat near the end: the lenient reader takes the last value, and the
    // fast way must give up on the chats it has read rather than keep any of them.
    auto repeated = text;
    const std::string lateTitle = "\"title\":\"Chat 650\"";
    const auto titleAt = repeated.find(lateTitle);
    ASSERT_NE(titleAt, std::string::npos);
    // The second title goes right after the first, so the last value is "Renamed".
    repeated.insert(titleAt + lateTitle.size(), ",\"title\":\"Renamed\"");
    const auto read = TarvikMacLibrary::read(repeated, now);
    // The reference is the same text with "folders" repeated at the very start, which needs the
    // lenient reader from the beginning.
    EXPECT_EQ(read, TarvikMacLibrary::read("{\"folders\": {}," + repeated.substr(1), now));
    ASSERT_EQ(read.folders.at(0).chats.size(), many.size());
    // Chat 650 is at index 550 because the ids start at 100.
    EXPECT_EQ(read.folders[0].chats[550].title, "Renamed");
}

TEST(MacLibrary, LenientReadingTakesDefaultsAndNotesLosses)
{
    // Chats without dates take this value, which no date in the texts below uses.
    const tarvik::Date now{777};
    const std::string goodTurn =
        R"({"id":"00000000-0000-4000-8000-000000000001","chat":"00000000-0000-4000-8000-000000000002","author":"person","text":"hi","at":5})";
    struct Case {
        const char* name;
        std::string json;
        std::function<bool(const TarvikMacLibrary&)> holds;
        tarvik::ReadLosses losses;
    };
    // A bad entry empties the list that directly holds it, and that list's path is noted: a bad
    // turn costs its chat's turns, a non-object chat its folder's chats, a non-object folder all
    // folders. Missing fields just take defaults and are no loss. In the case with the chat 3, the
    // losses of the two chats before it stay noted although the folder ends up empty, and the chat
    // after it adds none.
    const std::vector<Case> cases{
        {"chat without dates",
         R"({"folders":[{"chats":[{"turns":[)" + goodTurn + R"(]}]}]})",
         [&](auto& d) {
             const auto& c = d.folders[0].chats[0];
             return d.folders[0].name == "Folder" && d.folders[0].isExpanded && c.title == "Chat" && c.created == now &&
                    c.lastActive == now && c.run == TarvikRunLocation::thisMac() && c.unread == 0 &&
                    c.turns.size() == 1;
         },
         {}},
        {"lastActive follows created",
         R"({"folders":[{"chats":[{"created":40,"title":"","repoPath":3,"turns":[]}]}]})",
         [](auto& d) {
             const auto& c = d.folders[0].chats[0];
             // A missing lastActive takes the created date, 40, not the current one. An empty
             // title is a value and stays, and a path of the wrong type is dropped without being
             // noted.
             return c.lastActive.sinceReferenceDate == 40 && c.title.empty() && !c.repoPath;
         },
         {}},
        {"a bad turn empties its chat's turns",
         R"({"folders":[{"chats":[{"turns":[)" + goodTurn + R"(,{"id":"00000000-0000-4000-8000-000000000003"}]}]}]})",
         [](auto& d) { return d.folders[0].chats.size() == 1 && d.folders[0].chats[0].turns.empty(); },
         {"folders[0].chats[0].turns"}},
        {"a non-object chat empties its folder",
         R"({"folders":[{"name":"A","chats":[{"turns":[]},7]},{"name":"B"}]})",
         [](auto& d) { return d.folders.size() == 2 && d.folders[0].chats.empty() && d.folders[0].name == "A"; },
         {"folders[0].chats"}},
        {"a non-object folder empties the library, settings stay",
         R"({"folders":[{"name":"A"},3],"settings":{"handle":"ada"}})",
         [](auto& d) { return d.folders.empty() && d.settings.handle == "ada"; },
         {"folders"}},
        {"unreadable settings",
         R"({"folders":[],"settings":[1]})",
         [](auto& d) { return d.settings == TarvikMacSettings{}; },
         {"settings"}},
        {"a key given twice keeps its last value",
         R"({"folders":[{"chats":[{"turns":[{"id":1}],"turns":[)" + goodTurn + R"(]},{"turns":[)" + goodTurn +
             R"(],"turns":5}]}]})",
         [](auto& d) { return d.folders[0].chats[0].turns.size() == 1 && d.folders[0].chats[1].turns.empty(); },
         {"folders[0].chats[1].turns"}},
        {"losses in reading order; a chat after a bad one is not read",
         R"({"folders":[{"chats":[{"turns":[1]},{"turns":[2]},3,{"turns":[4]}]},{"chats":[{"turns":[{}]}]}]})",
         [](auto& d) { return d.folders.size() == 2 && d.folders[0].chats.empty() && d.folders[1].chats.size() == 1; },
         {"folders[0].chats[0].turns", "folders[0].chats[1].turns", "folders[0].chats", "folders[1].chats[0].turns"}},
        {"a bad spend inside the settings",
         R"({"settings":{"ledger":{"spends":[{"id":"x"}]}}})",
         [](auto& d) { return d.settings.ledger.spends.empty(); },
         {"settings.ledger"}},
    };
    for (const auto& testCase : cases) {
        tarvik::ReadLosses losses;
        const auto document = TarvikMacLibrary::read(testCase.json, now, &losses);
        EXPECT_TRUE(testCase.holds(document)) << testCase.name;
        EXPECT_EQ(losses, testCase.losses) << testCase.name;
    }
    // A top level that is not an object leaves nothing to take defaults for, so it throws instead
    // of noting a loss.
    EXPECT_THROW(TarvikMacLibrary::read("[]", now), tarvik::json::DecodeError);
}

TEST(MacLibrary, TextThatIsNotJsonFailsAsParsingItWholeDoes)
{
    const auto written = tarvik::json::dump(tarvik::json::encode(workAndHome()));
    auto badChat = written;
    // The ten characters of "unread":0 in the first chat are replaced by the same text with a
    // comma and a closing brace, which puts a syntax error deep inside a chat.
    badChat.replace(badChat.find("\"unread\":0"), 10, "\"unread\":0,}");
    // The texts cover input that ends too early, a number too large for a double, a second value
    // after the first, deep nesting that is never closed, and an error inside a chat.
    for (const std::string& text :
         std::vector<std::string>{"{\"folders\": [", "{\"folders\": [1e999]}", "{} {}", std::string(600, '['),
                                  written + " {}", written + "]", badChat}) {
        // Parsing the whole text gives the reference error. The library reader must fail with the
        // same message, wherever in the text it meets the trouble.
        const auto whole = tarvik::testing::errorOf<tarvik::json::DecodeError>([&] { tarvik::json::parse(text); });
        const auto streamed = tarvik::testing::errorOf<tarvik::json::DecodeError>(
            [&] { TarvikMacLibrary::read(text, tarvik::Date{0}); });
        ASSERT_TRUE(whole && streamed) << text;
        EXPECT_STREQ(streamed->what(), whole->what()) << text;
    }
}

} // namespace
