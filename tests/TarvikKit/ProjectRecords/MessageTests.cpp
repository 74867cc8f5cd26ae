#include "TarvikKit/ProjectRecords/Message.hpp"

#include "TarvikKit/EnumCases.hpp"

#include "../KitTesting.hpp"

#include <unordered_set>

namespace messageRecordTests {

using TarvikKit::CodeBlock;
using TarvikKit::FileDiff;
using TarvikKit::Message;
using TarvikKit::MessageBlock;
using TarvikKit::MessageRole;
using TarvikKit::PreviewCard;
using TarvikKit::ToolCall;
using DecodeKind = tarvik::json::DecodeError::Kind;

Message messageOf(std::vector<MessageBlock> blocks)
{
    return Message{kit::uuid(1), kit::uuid(2), MessageRole::agent, std::move(blocks), tarvik::Date{120.5}};
}

TEST(MessageRecords, EveryKindOfBlockWritesItsFormAndReadsBack)
{
    const struct {
        MessageBlock block;
        const char* json;
    } cases[] = {
        {MessageBlock::text("Done."), R"({"text":{"_0":"Done."}})"},
        {MessageBlock::code(CodeBlock{"swift", "let a = 1"}),
         R"({"code":{"_0":{"language":"swift","code":"let a = 1"}}})"},
        {MessageBlock::code(CodeBlock{std::nullopt, ""}), R"({"code":{"_0":{"code":""}}})"},
        {MessageBlock::toolCall(ToolCall{"build", "Compiling", ToolCall::Status::succeeded}),
         R"({"toolCall":{"_0":{"name":"build","summary":"Compiling","status":"succeeded"}}})"},
        {MessageBlock::fileDiff(FileDiff{"App.swift", 12, -3}),
         R"({"fileDiff":{"_0":{"path":"App.swift","added":12,"removed":-3}}})"},
        {MessageBlock::previewCard(PreviewCard{kit::uuid(10), kit::uuid(11), "Landing"}),
         R"({"previewCard":{"_0":{"projectID":"00000000-0000-4000-8000-000000000010","versionID":"00000000-0000-4000-8000-000000000011","title":"Landing"}}})"},
        {MessageBlock::error("Build failed"), R"({"error":{"_0":"Build failed"}})"},
    };
    std::vector<MessageBlock> all;
    for (const auto& [block, json] : cases) {
        EXPECT_EQ(tarvik::json::dump(kit::write(block)), json);
        EXPECT_EQ(kit::read<MessageBlock>(json), block) << json;
        all.push_back(block);
    }
    // text and error share a payload type but stay apart.
    EXPECT_NE(MessageBlock::text("x"), MessageBlock::error("x"));
    EXPECT_EQ(kit::read<MessageBlock>(R"({"error":{"_0":"x"}})").kind(), MessageBlock::Kind::error);

    const Message message = messageOf(all);
    EXPECT_EQ(kit::roundTrip(message), message);
    const auto empty = kit::write(messageOf({}));
    EXPECT_EQ(
        tarvik::json::dump(empty),
        R"({"id":"00000000-0000-4000-8000-000000000001","conversationID":"00000000-0000-4000-8000-000000000002","role":"agent","blocks":[],"createdAt":120.5})");
    EXPECT_EQ(kit::roundTrip(messageOf({})), messageOf({}));
}

TEST(MessageRecords, ABlockIsReadFromOneKindKeyAndItsPayloadUnderZero)
{
    EXPECT_EQ(kit::read<MessageBlock>(R"({"note":1,"text":{"_0":"hi","_1":2},"other":{}})"), MessageBlock::text("hi"));
    EXPECT_EQ(kit::read<CodeBlock>(R"({"language":null,"code":"x"})"), (CodeBlock{std::nullopt, "x"}));

    for (const char* json : {R"({})", R"({"text":{"_0":"a"},"error":{"_0":"b"}})", R"({"_0":"a"})"}) {
        const auto error = kit::readFailure<MessageBlock>(json);
        EXPECT_EQ(error.kind, DecodeKind::typeMismatch) << json;
        EXPECT_EQ(error.detail, "Invalid number of keys found, expected one.") << json;
    }
    const auto noPayload = kit::readFailure<MessageBlock>(R"({"text":{"value":"a"}})");
    EXPECT_EQ(noPayload.kind, DecodeKind::keyNotFound);
    EXPECT_EQ(noPayload.path, "text._0");
}

TEST(MessageRecords, AnUnreadableFieldFailsTheWholeMessage)
{
    const auto withBlocks = [](const std::string& role, const std::string& blocks) {
        return R"({"id":"00000000-0000-4000-8000-000000000001","conversationID":"00000000-0000-4000-8000-000000000002",
            "role":)" +
               role + R"(,"blocks":)" + blocks + R"(,"createdAt":0})";
    };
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
        const auto error = kit::readFailure<Message>(json);
        EXPECT_EQ(error.kind, kind) << json;
        EXPECT_EQ(error.path, path) << json;
    }
    const Message read = kit::read<Message>(withBlocks(R"("system")", "[]"));
    EXPECT_EQ(read.role, MessageRole::system);
    EXPECT_EQ(read.createdAt, tarvik::Date{0});
}

TEST(MessageRecords, EqualMessagesHashAlikeAndBlockOrderCounts)
{
    const Message a = messageOf({MessageBlock::text("a"), MessageBlock::text("b")});
    const Message b = messageOf({MessageBlock::text("b"), MessageBlock::text("a")});
    EXPECT_NE(a, b);
    const std::unordered_set<Message> messages{a, b, a};
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(std::hash<Message>{}(a), std::hash<Message>{}(kit::roundTrip(a)));

    std::vector<std::string_view> roles;
    for (MessageRole role : tarvik::allCases<MessageRole>())
        roles.push_back(tarvik::rawName(role));
    EXPECT_EQ(roles, (std::vector<std::string_view>{"user", "agent", "system"}));
}

} // namespace messageRecordTests
