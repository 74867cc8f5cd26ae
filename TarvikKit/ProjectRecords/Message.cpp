#include "TarvikKit/ProjectRecords/Message.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"

#include <array>

using TarvikKit::CodeBlock;
using TarvikKit::FileDiff;
using TarvikKit::Message;
using TarvikKit::MessageBlock;
using TarvikKit::PreviewCard;
using TarvikKit::ToolCall;

namespace {

constexpr std::array<std::string_view, 6> blockKindNames{TARVIK_ENUMERATE_MESSAGE_BLOCK_KIND(TARVIK_ENUM_NAME)};

} // namespace

std::size_t std::hash<MessageBlock>::operator()(const MessageBlock& block) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(block.payload.index());
    std::visit(tarvik::Overloaded{
                   [&](const std::string& text) { feed.add(text); },
                   [&](const CodeBlock& code) { feed.add(code.language).add(code.code); },
                   [&](const ToolCall& call) { feed.add(call.name).add(call.summary).add(call.status); },
                   [&](const FileDiff& diff) { feed.add(diff.path).add(diff.added).add(diff.removed); },
                   [&](const PreviewCard& card) { feed.add(card.projectID).add(card.versionID).add(card.title); },
               },
               block.payload);
    return feed.value();
}

std::size_t std::hash<Message>::operator()(const Message& message) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(message.id).add(message.conversationID).add(message.role);
    feed.add(message.blocks.size());
    for (const MessageBlock& block : message.blocks)
        feed.add(block);
    return feed.add(message.createdAt).value();
}

namespace tarvik::json {

Value Coding<CodeBlock>::encode(const CodeBlock& block)
{
    return ObjectWriter().set("language", block.language).set("code", block.code).take();
}

CodeBlock Coding<CodeBlock>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.optional<std::string>("language"), object.required<std::string>("code")};
}

Value Coding<ToolCall>::encode(const ToolCall& call)
{
    return ObjectWriter().set("name", call.name).set("summary", call.summary).set("status", call.status).take();
}

ToolCall Coding<ToolCall>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::string>("name"), object.required<std::string>("summary"),
            object.required<ToolCall::Status>("status")};
}

Value Coding<FileDiff>::encode(const FileDiff& diff)
{
    return ObjectWriter().set("path", diff.path).set("added", diff.added).set("removed", diff.removed).take();
}

FileDiff Coding<FileDiff>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::string>("path"), object.required<std::int64_t>("added"),
            object.required<std::int64_t>("removed")};
}

Value Coding<PreviewCard>::encode(const PreviewCard& card)
{
    return ObjectWriter()
        .set("projectID", card.projectID)
        .set("versionID", card.versionID)
        .set("title", card.title)
        .take();
}

PreviewCard Coding<PreviewCard>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<Uuid>("projectID"), object.required<Uuid>("versionID"),
            object.required<std::string>("title")};
}

Value Coding<MessageBlock>::encode(const MessageBlock& block)
{
    const Value payload = std::visit([](const auto& value) { return json::encode(value); }, block.payload);
    return encodeCase(blockKindNames[block.payload.index()], ObjectWriter().set("_0", payload).take());
}

MessageBlock Coding<MessageBlock>::decode(const Value& value, const Path& path)
{
    using Kind = MessageBlock::Kind;
    const CaseEntry entry = readCase(value, path, blockKindNames);
    const Path casePath = path.child(blockKindNames[entry.index]);
    const ObjectReader inner(*entry.payload, casePath);
    switch (static_cast<Kind>(entry.index)) {
    case Kind::text: return MessageBlock::text(inner.required<std::string>("_0"));
    case Kind::code: return MessageBlock::code(inner.required<CodeBlock>("_0"));
    case Kind::toolCall: return MessageBlock::toolCall(inner.required<ToolCall>("_0"));
    case Kind::fileDiff: return MessageBlock::fileDiff(inner.required<FileDiff>("_0"));
    case Kind::previewCard: return MessageBlock::previewCard(inner.required<PreviewCard>("_0"));
    case Kind::error: return MessageBlock::error(inner.required<std::string>("_0"));
    }
    throwCorrupted(path, "object", "Unknown message block kind.");
}

Value Coding<Message>::encode(const Message& message)
{
    return ObjectWriter()
        .set("id", message.id)
        .set("conversationID", message.conversationID)
        .set("role", message.role)
        .set("blocks", message.blocks)
        .set("createdAt", message.createdAt)
        .take();
}

Message Coding<Message>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    Message message;
    message.id = object.required<Uuid>("id");
    message.conversationID = object.required<Uuid>("conversationID");
    message.role = object.required<TarvikKit::MessageRole>("role");
    message.blocks = object.required<std::vector<MessageBlock>>("blocks");
    message.createdAt = object.required<Date>("createdAt");
    return message;
}

} // namespace tarvik::json
