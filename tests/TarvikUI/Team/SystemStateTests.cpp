/*
 * Checks how the system state is stored as one JSON document: what save writes, what load makes of
 * damaged input, and when the old document is kept aside. Saving hands the work to a background
 * saver, so a test that reads the file or its folder itself has to flush that saver first, while
 * load may follow a save directly. Several tests write a document past the store, load it and then
 * save, because a copy is made only at that save.
 */
#include "TarvikUI/Team/SystemState.hpp"

#include "Support/KeptAside.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

class SystemStoreTest : public ::testing::Test {
protected:
    // Dereferences the store's location without a check, so these tests need one to exist.
    std::filesystem::path file() const { return *TarvikSystemStore::location(); }
    // Goes past the store, so a test can put down text that save would never produce.
    void writeDocument(const std::string& contents) const { home.write(file().string(), contents); }

    tarvik::testing::TarvikHome home;
};

TEST_F(SystemStoreTest, ASavedStateLoadsBackEqualAndEveryKeyIsWritten)
{
    EXPECT_EQ(file(), tarvik::folders::applicationSupport() / "tarvik-system.json");
    TarvikSystemStore::save({});
    // The save may still be waiting in the background; without the flush the read below could miss
    // the document.
    tarvik::BackgroundSaver::shared().flush();
    const auto empty = tarvik::json::parse(home.read(file()));
    std::vector<std::string> keys;
    for (const auto& [key, value] : empty.items())
        keys.push_back(key);
    // Ten keys are expected even for an empty state, and comparing vectors checks their order as
    // well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"hired", "created", "teams", "snapshots", "universes", "chats", "queue",
                                              "ledger", "watch", "grants"}));
    EXPECT_EQ(empty["hired"].dump(), "[]");
    EXPECT_EQ(empty["chats"].dump(), "{}");

    TarvikSystemState state;
    state.hired = {"atlas"};
    // operator[] creates the entry, so apart from its identity the config keeps its defaults.
    state.created["mine"].identity = TarvikAgentIdentity("mine", "Mine", "mine", TarvikAgentRole::qa, "Tester", {},
                                                         false, tarvik::Date{9});
    state.teams = {{"t1", "Launch", {"atlas", "mine"}, {"ada"}}};
    // The fraction in 10.25 shows that dates are not cut to whole seconds on the way through the
    // document.
    state.snapshots = {{tarvik::Uuid::random(), tarvik::Date{10.25}, "before", {.name = "brain"}, {"atlas"}}};
    state.chats = {
        {"team:t1", {{tarvik::Uuid::random(), TarvikChatMessage::Agent{"atlas", "Atlas"}, "hello", tarvik::Date{11}}}}};
    state.queue.tasks = {{tarvik::Uuid::random(), "Plan", "ada", tarvik::Date{12}, TarvikTaskState::claimed, "atlas",
                          tarvik::Date{13}, std::nullopt, std::nullopt}};
    state.watch = {{"finding-1"}, tarvik::Date{14}};
    state.grants = {TarvikGrantRecord("mine", TarvikAgentGrant::none())};
    TarvikSystemStore::save(state);
    // No flush in between: load has to see a save that was only just handed over.
    EXPECT_EQ(TarvikSystemStore::load(), state);

    // Queued behind a save: the save does not bring the document back.
    TarvikSystemStore::save(state);
    TarvikSystemStore::erase();
    // Without a document, load gives a default state instead of failing.
    EXPECT_EQ(TarvikSystemStore::load(), TarvikSystemState{});
    TarvikSystemStore::erase(); // nothing there: nothing happens
}

// One unreadable key or list entry costs only itself: a number under "created" or a half snapshot
// leaves "hired" intact. If the top level is an array, or the text does not parse, nothing is
// taken, not even a "hired" found inside the array.
TEST_F(SystemStoreTest, EachKeyIsReadOnItsOwnAndADocumentThatIsNoObjectReadsAsEmpty)
{
    const struct {
        std::string name;
        std::string document;
        std::vector<std::string> hired;
        std::size_t snapshots;
    } cases[] = {
        {"a key that is not a list", R"({"hired": ["atlas"], "created": 7})", {"atlas"}, 0},
        {"one snapshot that does not read",
         R"({"hired": ["atlas"], "snapshots": [{"label": "half"}], "other": true})",
         {"atlas"},
         0},
        {"null", R"({"hired": null})", {}, 0},
        {"an array", R"([{"hired": ["atlas"]}])", {}, 0},
        {"not JSON", "{\"hired\": [", {}, 0},
    };
    // Each case overwrites the same file, so the text of the last one is what the save after the
    // loop finds. The order of the table therefore matters to the check at the end.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        writeDocument(entry.document);
        const auto state = TarvikSystemStore::load();
        EXPECT_EQ(state.hired, entry.hired);
        EXPECT_TRUE(state.created.empty());
        EXPECT_EQ(state.snapshots.size(), entry.snapshots);
    }

    // What could not be read is kept aside before a save writes over it.
    TarvikSystemStore::save({});
    tarvik::BackgroundSaver::shared().flush();
    const auto copies = tarvik::testing::keptAsideCopies(file().parent_path());
    // Exactly one copy, although several damaged documents were loaded: loading alone keeps
    // nothing aside.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(home.read(copies.front()), "{\"hired\": [");
}

// A chat is read whole or not at all. "team:T" holds one good message and one without attachments
// and is dropped with both, "iris" is no list and is dropped too, and "forge" stays, so one chat
// of three is left.
TEST_F(SystemStoreTest, AChatWithAMessageThatDoesNotReadIsDroppedAloneAndTheDocumentKeptAsideBeforeTheNextSave)
{
    const std::string good =
        R"({"id": "00000000-0000-4000-8000-000000000001", "author": {"person": {}}, "text": "hi", "at": 1, "attachments": []})";
    const std::string bad =
        R"({"id": "00000000-0000-4000-8000-000000000002", "author": {"person": {}}, "text": "no attachments", "at": 2})";
    const std::string document = R"({"hired": ["atlas"], "chats": {"forge": [)" + good + R"(], "team:T": [)" + good +
                                 ", " + bad + R"(], "iris": "not a list"}})";
    writeDocument(document);
    const auto state = TarvikSystemStore::load();
    EXPECT_EQ(state.hired, std::vector<std::string>{"atlas"});
    ASSERT_EQ(state.chats.size(), 1u);
    ASSERT_EQ(state.chats.count("forge"), 1u);
    EXPECT_EQ(state.chats.at("forge").front().text, "hi");

    TarvikSystemStore::save(state);
    tarvik::BackgroundSaver::shared().flush();
    auto copies = tarvik::testing::keptAsideCopies(file().parent_path());
    ASSERT_EQ(copies.size(), 1u);
    // The copy has to match the original text exactly, so the dropped chats can still be found in
    // it.
    EXPECT_EQ(home.read(copies.front()), document);
    // The new document holds only what load had kept, and reading it again loses nothing further.
    EXPECT_EQ(TarvikSystemStore::load(), state);

    // What reads whole is saved over without a copy.
    TarvikSystemStore::save(state);
    tarvik::BackgroundSaver::shared().flush();
    EXPECT_EQ(tarvik::testing::keptAsideCopies(file().parent_path()).size(), 1u);
}

TEST_F(SystemStoreTest, ChatPicturesAreWrittenInPlaceAndReadBackEqual)
{
    TarvikSystemState state;
    // data is optional, and an attachment without data is a different value from one with zero
    // bytes; both occur below and must come back as they were.
    const auto attachment = [](tarvik::Uuid id, std::optional<tarvik::Bytes> data) {
        return TarvikChatAttachment{id, "Photo", TarvikChatAttachment::Kind::image, std::move(data)};
    };
    const auto message = [](std::string text, std::vector<TarvikChatAttachment> attachments) {
        return TarvikChatMessage{tarvik::Uuid::random(), TarvikChatMessage::Person{}, std::move(text), tarvik::Date{20},
                                 std::nullopt,           std::move(attachments)};
    };
    // 256 * 3 + 1 = 769 bytes hold each byte value at least three times. As 769 leaves a remainder
    // of 1 when divided by 3, the Base64 also ends in padding.
    tarvik::Bytes everyByte(256 * 3 + 1);
    for (std::size_t index = 0; index < everyByte.size(); ++index)
        everyByte[index] = static_cast<std::uint8_t>(index % 256);
    // Pictures in two chats, beside an empty one, one without data and a text that looks like data.
    state.chats = {
        {"forge",
         {message("two",
                  {attachment(tarvik::Uuid::random(), tarvik::Bytes{1, 2}),
                   attachment(tarvik::Uuid::random(), tarvik::Bytes{}), attachment(tarvik::Uuid::random(), everyByte)}),
          message("\"tarvik-data-0\"", {attachment(tarvik::Uuid::random(), std::nullopt)})}},
        {"team:T", {message("one", {attachment(tarvik::Uuid::random(), tarvik::Bytes{255})})}},
    };
    TarvikSystemStore::save(state);
    EXPECT_EQ(TarvikSystemStore::load(), state);
    const auto written = tarvik::json::parse(home.read(file()));
    // The single byte 255 is 11111111 in bits; Base64 cuts it into 111111 and 110000, which are
    // "/" and "w", and fills up with "==".
    EXPECT_EQ(written["chats"]["team:T"][0]["attachments"][0]["data"], "/w==");

    // The next save, after one new message, splices the Base64 kept from the first: the document
    // holds exactly what the JSON writer makes of the same state with content never encoded.
    // So does a save in which a message changed under its id, or an id stands twice.
    const auto unencoded = [](TarvikSystemState copy) {
        // Works on a copy passed by value. New Bytes are made from the raw content so that no
        // Base64 kept from an earlier save comes along, which makes the result independent of what
        // the store reuses.
        for (auto& [key, messages] : copy.chats)
            for (auto& sent : messages)
                for (auto& item : sent.attachments)
                    if (item.data)
                        item.data = tarvik::Bytes(item.data->bytes());
        return tarvik::json::dump(tarvik::json::encode(copy));
    };
    state.chats["forge"].push_back(message("three", {attachment(tarvik::Uuid::random(), tarvik::Bytes{7, 8, 9, 10})}));
    TarvikSystemStore::save(state);
    tarvik::BackgroundSaver::shared().flush();
    // Compared as text and not as parsed JSON, so a splice at the wrong place or a different
    // layout would show.
    EXPECT_EQ(home.read(file()), unencoded(state));
    EXPECT_EQ(TarvikSystemStore::load(), state);

    // The id stays the same while the text changes, so text remembered by id alone would be out of
    // date here.
    state.chats["forge"].front().text = "two, edited";
    // A copy of the newest message with its id and picture but another text, put into the other
    // chat: one id now stands for two different messages in the document.
    auto twin = state.chats["forge"].back();
    twin.text = "the same id again";
    state.chats["team:T"].push_back(twin);
    TarvikSystemStore::save(state);
    tarvik::BackgroundSaver::shared().flush();
    EXPECT_EQ(home.read(file()), unencoded(state));
}
