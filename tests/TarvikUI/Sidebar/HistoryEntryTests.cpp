/*
 * Pins down how a history entry is stored as JSON, compared and hashed, and how history actions
 * compare. Two builders supply the material: one makes an entry for round trips and equality, the
 * other a valid JSON object that each decoding case alters in one place before reading it. A
 * failed read has to name the offending key, so the tests look at the error's path and not just at
 * the fact that it threw.
 */
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikUI/Sidebar/HistoryEntry.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tarvik::testing {

namespace {

// The JSON sample below spells out the same id, and the reading cases compare against this
// constant, so both must change together.
const char* const historyEntryId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

TarvikHistoryEntry historyEntrySample(std::optional<TarvikTool> tool = std::nullopt)
{
    return TarvikHistoryEntry(*Uuid::parse(historyEntryId), "Coffee shop landing page", "Tue", true,
                              TarvikPlatform::web, tool);
}

json::Value historyEntrySampleObject()
{
    // Leaves out the tool key, which makes the untouched object a valid entry without a tool.
    return json::parse(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"Chat","time":"2m",)"
                       R"("isPinned":false,"platform":"ios"})");
}

} // namespace

TEST(TarvikHistoryEntry, WritesFiveOrSixKeysAndReadsBackEqual)
{
    const json::Value plain = json::encode(historyEntrySample());
    EXPECT_EQ(plain.size(), 5U);
    // An entry without a tool omits the key altogether; it is not written as null, although null
    // is accepted when reading.
    EXPECT_FALSE(plain.contains("tool"));
    EXPECT_EQ(plain["id"], historyEntryId);
    EXPECT_EQ(json::decode<TarvikHistoryEntry>(plain), historyEntrySample());

    const json::Value withTool = json::encode(historyEntrySample(TarvikTool::object3d));
    EXPECT_EQ(withTool["tool"], "object3d");
    EXPECT_EQ(json::decode<TarvikHistoryEntry>(withTool), historyEntrySample(TarvikTool::object3d));
}

TEST(TarvikHistoryEntry, ReadsStrictlyAndNamesTheFailingKey)
{
    // Each row changes one thing, so the reported key can come from that change alone. A null key
    // in the last column means that the object must still decode, with the same id and no tool.
    const struct {
        const char* name;
        std::function<void(json::Value&)> change;
        const char* key; // nullptr: reads
    } cases[] = {
        {"tool null reads as none", [](json::Value& v) { v["tool"] = nullptr; }, nullptr},
        {"unknown keys are ignored", [](json::Value& v) { v["colour"] = "red"; }, nullptr},
        {"a lower-case id reads", [](json::Value& v) { v["id"] = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"; }, nullptr},
        {"tool video", [](json::Value& v) { v["tool"] = "video"; }, "tool"},
        {"no isPinned", [](json::Value& v) { v.erase("isPinned"); }, "isPinned"},
        {"platform IOS", [](json::Value& v) { v["platform"] = "IOS"; }, "platform"},
        {"title null", [](json::Value& v) { v["title"] = nullptr; }, "title"},
        {"title 5", [](json::Value& v) { v["title"] = 5; }, "title"},
        {"id not a UUID", [](json::Value& v) { v["id"] = "E621E1F8"; }, "id"},
        {"time missing", [](json::Value& v) { v.erase("time"); }, "time"},
        {"isPinned as text", [](json::Value& v) { v["isPinned"] = "false"; }, "isPinned"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Built afresh for each case, so one change can't leak into the next.
        json::Value object = historyEntrySampleObject();
        testCase.change(object);
        if (!testCase.key) {
            const auto entry = json::decode<TarvikHistoryEntry>(object);
            EXPECT_EQ(entry.id, *Uuid::parse(historyEntryId));
            EXPECT_EQ(entry.tool, std::nullopt);
            continue;
        }
        try {
            (void)json::decode<TarvikHistoryEntry>(object);
            // Reached when decoding succeeds where it should throw. An exception of another type
            // is not caught here and fails the test as well.
            ADD_FAILURE() << "read";
        } catch (const json::DecodeError& error) {
            EXPECT_EQ(error.path, testCase.key);
        }
    }
}

TEST(TarvikHistoryEntry, EqualityAndHashCoverEveryField)
{
    const TarvikHistoryEntry base = historyEntrySample();
    // One change for each field of the entry. A new field needs its own line here, or leaving it
    // out of equality or the hash goes unnoticed.
    const std::function<void(TarvikHistoryEntry&)> changes[] = {
        [](TarvikHistoryEntry& e) { e.id = *Uuid::parse("00000000-0000-4000-8000-000000000001"); },
        [](TarvikHistoryEntry& e) { e.title = "Coffee shop landing page!"; },
        [](TarvikHistoryEntry& e) { e.time = "Mon"; },
        [](TarvikHistoryEntry& e) { e.isPinned = false; },
        [](TarvikHistoryEntry& e) { e.platform = TarvikPlatform::ios; },
        [](TarvikHistoryEntry& e) { e.tool = TarvikTool::presentation; },
    };
    const std::hash<TarvikHistoryEntry> hash;
    // Starts with the unchanged entry's hash. Six changes must bring the set to seven values; a
    // field missing from the hash would repeat a value and leave the set smaller.
    std::unordered_set<std::size_t> hashes{hash(base)};
    for (const auto& change : changes) {
        TarvikHistoryEntry changed = base;
        change(changed);
        EXPECT_NE(changed, base);
        hashes.insert(hash(changed));
    }
    EXPECT_EQ(hashes.size(), std::size(changes) + 1);
    // A second entry built separately from the same values must hash alike, as unordered
    // containers require of equal keys.
    EXPECT_EQ(hash(historyEntrySample()), hash(base));
}

TEST(HistoryAction, RenameEqualsOnlyTheSameTextAndNoOtherCase)
{
    EXPECT_EQ(TarvikHistoryAction::rename("Plan"), TarvikHistoryAction::rename("Plan"));
    EXPECT_NE(TarvikHistoryAction::rename("Plan"), TarvikHistoryAction::rename("plan"));
    // An empty rename text must not make the action equal to one that carries no text.
    EXPECT_NE(TarvikHistoryAction::rename(""), TarvikHistoryAction::pin());
    EXPECT_NE(TarvikHistoryAction::rename(""), TarvikHistoryAction::remove());
    EXPECT_NE(TarvikHistoryAction::pin(), TarvikHistoryAction::remove());
}

} // namespace tarvik::testing
