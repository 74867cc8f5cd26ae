/*
 * Checks the JSON form of chat messages and of the blocks they contain. A block is written as an
 * object with one key for its kind, and its payload sits beneath that under "_0"; single blocks
 * are tested first and then gathered into whole messages. Broken messages must fail as a whole,
 * with a path that leads through the list, the kind and "_0" to the faulty field. The last test
 * covers equality, hashing and the order of the roles.
 */
#include "TarvikKit/ProjectRecords/Message.hpp"

#include "TarvikKit/EnumCases.hpp"

#include "../KitTesting.hpp"

#include <unordered_set>

namespace messageRecordTests {

using DecodeKind = tarvik::json::DecodeError::Kind;

// Ids, role and date are fixed, so two messages made here are equal exactly when their blocks are.
TarvikMessage messageOf(std::vector<TarvikMessageBlock> blocks)
{
    return TarvikMessage{kit::uuid(1), kit::uuid(2), TarvikMessageRole::agent, std::move(blocks), tarvik::Date{120.5}};
}

TEST(MessageRecords, EveryKindOfBlockWritesItsFormAndReadsBack)
{
    // The payload may be a plain string or an object, but it sits under "_0" either way. An absent
    // language is left out while empty code is kept, and the negative count -3 passes through
    // unchanged. The number given to uuid appears as decimal digits, so 10 ends in 0010.
    const struct {
        TarvikMessageBlock block;
        const char* json;
    } cases[] = {
        {TarvikMessageBlock::text("Done."), R"({"text":{"_0":"Done."}})"},
        {TarvikMessageBlock::code(TarvikMessageCodeBlock{"swift", "let a = 1"}),
         R"({"code":{"_0":{"language":"swift","code":"let a = 1"}}})"},
        {TarvikMessageBlock::code(TarvikMessageCodeBlock{std::nullopt, ""}), R"({"code":{"_0":{"code":""}}})"},
        {TarvikMessageBlock::toolCall(
             TarvikMessageToolCall{"build", "Compiling", TarvikMessageToolCall::Status::succeeded}),
         R"({"toolCall":{"_0":{"name":"build","summary":"Compiling","status":"succeeded"}}})"},
        {TarvikMessageBlock::fileDiff(TarvikMessageFileDiff{"App.swift", 12, -3}),
         R"({"fileDiff":{"_0":{"path":"App.swift","added":12,"removed":-3}}})"},
        {TarvikMessageBlock::previewCard(TarvikMessagePreviewCard{kit::uuid(10), kit::uuid(11), "Landing"}),
         R"({"previewCard":{"_0":{"projectID":"00000000-0000-4000-8000-000000000010","versionID":"00000000-0000-4000-8000-000000000011","title":"Landing"}}})"},
        {TarvikMessageBlock::error("Build failed"), R"({"error":{"_0":"Build failed"}})"},
    };
    // Collects one list with the blocks of all the cases, so that a single message can later carry
    // every one of them through a round trip.
    std::vector<TarvikMessageBlock> all;
    for (const auto& [block, json] : cases) {
        EXPECT_EQ(tarvik::json::dump(kit::write(block)), json);
        EXPECT_EQ(kit::read<TarvikMessageBlock>(json), block) << json;
        all.push_back(block);
    }
    // text and error share a payload type but stay apart.
    EXPECT_NE(TarvikMessageBlock::text("x"), TarvikMessageBlock::error("x"));
    // The payload is the same string as for a text block, so the kind can come only from the key.
    EXPECT_EQ(kit::read<TarvikMessageBlock>(R"({"error":{"_0":"x"}})").kind(), TarvikMessageBlock::Kind::error);

    const TarvikMessage message = messageOf(all);
    EXPECT_EQ(kit::roundTrip(message), message);
    // An empty block list is written as [] and not left out, since a reader requires the member.
    const auto empty = kit::write(messageOf({}));
    EXPECT_EQ(
        tarvik::json::dump(empty),
        R"({"id":"00000000-0000-4000-8000-000000000001","conversationID":"00000000-0000-4000-8000-000000000002","role":"agent","blocks":[],"createdAt":120.5})");
    EXPECT_EQ(kit::roundTrip(messageOf({})), messageOf({}));
}

TEST(MessageRecords, ABlockIsReadFromOneKindKeyAndItsPayloadUnderZero)
{
    // Unknown keys before and after the kind are skipped, and so is "_1" within the payload.
    EXPECT_EQ(kit::read<TarvikMessageBlock>(R"({"note":1,"text":{"_0":"hi","_1":2},"other":{}})"),
              TarvikMessageBlock::text("hi"));
    // A null language reads as no language, just as an absent one would.
    EXPECT_EQ(kit::read<TarvikMessageCodeBlock>(R"({"language":null,"code":"x"})"),
              (TarvikMessageCodeBlock{std::nullopt, "x"}));

    // The last input has a payload key but no kind around it. "_0" is not a kind, so the count is
    // zero, as for the empty object.
    for (const char* json : {R"({})", R"({"text":{"_0":"a"},"error":{"_0":"b"}})", R"({"_0":"a"})"}) {
        const auto error = kit::readFailure<TarvikMessageBlock>(json);
        EXPECT_EQ(error.kind, DecodeKind::typeMismatch) << json;
        EXPECT_EQ(error.detail, "Invalid number of keys found, expected one.") << json;
    }
    // One kind is present, so the count check passes and the error is about the payload instead.
    // Its path names the absent key itself.
    const auto noPayload = kit::readFailure<TarvikMessageBlock>(R"({"text":{"value":"a"}})");
    EXPECT_EQ(noPayload.kind, DecodeKind::keyNotFound);
    EXPECT_EQ(noPayload.path, "text._0");
}

TEST(MessageRecords, AnUnreadableFieldFailsTheWholeMessage)
{
    // Both arguments are raw JSON, so a role must bring its own quotes and the blocks can be a
    // list or a bare null.
    const auto withBlocks = [](const std::string& role, const std::string& blocks) {
        return R"({"id":"00000000-0000-4000-8000-000000000001","conversationID":"00000000-0000-4000-8000-000000000002",
            "role":)" +
               role + R"(,"blocks":)" + blocks + R"(,"createdAt":0})";
    };
    // Where both ids of the preview card are bad, the path names projectID, so that one is read
    // first and the first failure ends the read.
    const struct {
        std::string json;
        DecodeKind kind;
        const char* path;
    } cases[] = {
        {withBlocks(R"("Agent")", "[]"), DecodeKind::dataCorrupted, "role"},
        {withBlocks(R"("agent")", R"([{"toolCall":{"_0":{"name":"a","summary":"b","status":"Running"}}}])"),
         DecodeKind::dataCorrupted, "blocks[0].toolCall._0.status"},
        {withBlocks(R"("agent")", R"([{"fileDiff":{"_0":{"path":"a","added":"1","removed":0}}}])"),
         DecodeKind::typeMismatch, "blocks[0].fileDiff._0.added"},
        {withBlocks(R"("agent")", R"([{"previewCard":{"_0":{"projectID":"x","versionID":"x","title":""}}}])"),
         DecodeKind::dataCorrupted, "blocks[0].previewCard._0.projectID"},
        {withBlocks(R"("user")", R"([{"code":{"_0":{"language":"c"}}}])"), DecodeKind::keyNotFound,
         "blocks[0].code._0.code"},
        {withBlocks(R"("user")", "null"), DecodeKind::valueNotFound, "blocks"},
    };
    for (const auto& [json, kind, path] : cases) {
        const auto error = kit::readFailure<TarvikMessage>(json);
        EXPECT_EQ(error.kind, kind) << json;
        EXPECT_EQ(error.path, path) << json;
    }
    // The same template with valid arguments must read, which shows that its fixed members are not
    // what fails above.
    const TarvikMessage read = kit::read<TarvikMessage>(withBlocks(R"("system")", "[]"));
    EXPECT_EQ(read.role, TarvikMessageRole::system);
    EXPECT_EQ(read.createdAt, tarvik::Date{0});
}

TEST(MessageRecords, EqualMessagesHashAlikeAndBlockOrderCounts)
{
    // Both messages hold the same two blocks, so only their order can make them unequal.
    const TarvikMessage a = messageOf({TarvikMessageBlock::text("a"), TarvikMessageBlock::text("b")});
    const TarvikMessage b = messageOf({TarvikMessageBlock::text("b"), TarvikMessageBlock::text("a")});
    EXPECT_NE(a, b);
    const std::unordered_set<TarvikMessage> messages{a, b, a};
    EXPECT_EQ(messages.size(), 2u);
    // The second hash is of a copy rebuilt from JSON, so it must depend on the contents and not on
    // addresses or on how the message was made.
    EXPECT_EQ(std::hash<TarvikMessage>{}(a), std::hash<TarvikMessage>{}(kit::roundTrip(a)));

    std::vector<std::string_view> roles;
    for (TarvikMessageRole role : tarvik::allCases<TarvikMessageRole>())
        roles.push_back(tarvik::rawName(role));
    EXPECT_EQ(roles, (std::vector<std::string_view>{"user", "agent", "system"}));
}

} // namespace messageRecordTests
