/*
 * Converts messages and their blocks to hash values and to JSON and back. A message hands its
 * blocks on, and a block hands its payload to the code for the payload's type. The variant index
 * ties the parts together: it goes into the hash, picks the JSON key when encoding, and is
 * recovered from that key when decoding. Decoding carries a path down with it, so a failure can be
 * placed within the document.
 */
#include "TarvikKit/ProjectRecords/Message.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"

#include <array>

namespace {

// Indexed by the variant position, so the enumerating macro and the Payload alternatives must keep
// the same order; index 3 gives "fileDiff". The size is written by hand: a seventh kind would not
// compile, while dropping one would leave an empty name at the end.
constexpr std::array<std::string_view, 6> blockKindNames{TARVIK_ENUMERATE_MESSAGE_BLOCK_KIND(TARVIK_ENUM_NAME)};

} // namespace

std::size_t std::hash<TarvikMessageBlock>::operator()(const TarvikMessageBlock& block) const noexcept
{
    tarvik::HashFeed feed;
    // The index goes in first because `text` and `error` both hold a std::string: without it
    // text("x") and error("x") would hash alike although they compare unequal.
    feed.add(block.payload.index());
    std::visit(
        tarvik::Overloaded{
            [&](const std::string& text) { feed.add(text); },
            [&](const TarvikMessageCodeBlock& code) { feed.add(code.language).add(code.code); },
            [&](const TarvikMessageToolCall& call) { feed.add(call.name).add(call.summary).add(call.status); },
            [&](const TarvikMessageFileDiff& diff) { feed.add(diff.path).add(diff.added).add(diff.removed); },
            [&](const TarvikMessagePreviewCard& card) { feed.add(card.projectID).add(card.versionID).add(card.title); },
        },
        block.payload);
    return feed.value();
}

std::size_t std::hash<TarvikMessage>::operator()(const TarvikMessage& message) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(message.id).add(message.conversationID).add(message.role);
    // The count marks how long the variable part is before the blocks follow in their order.
    feed.add(message.blocks.size());
    for (const TarvikMessageBlock& block : message.blocks)
        feed.add(block);
    return feed.add(message.createdAt).value();
}

namespace tarvik::json {

Value Coding<TarvikMessageCodeBlock>::encode(const TarvikMessageCodeBlock& block)
{
    return ObjectWriter().set("language", block.language).set("code", block.code).take();
}

TarvikMessageCodeBlock Coding<TarvikMessageCodeBlock>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // A listing may come without a language, but not without its code.
    return {object.optional<std::string>("language"), object.required<std::string>("code")};
}

Value Coding<TarvikMessageToolCall>::encode(const TarvikMessageToolCall& call)
{
    return ObjectWriter().set("name", call.name).set("summary", call.summary).set("status", call.status).take();
}

TarvikMessageToolCall Coding<TarvikMessageToolCall>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // The values fill the struct by position. `name` and `summary` are both strings, so swapping
    // them would still compile.
    return {object.required<std::string>("name"), object.required<std::string>("summary"),
            object.required<TarvikMessageToolCall::Status>("status")};
}

Value Coding<TarvikMessageFileDiff>::encode(const TarvikMessageFileDiff& diff)
{
    return ObjectWriter().set("path", diff.path).set("added", diff.added).set("removed", diff.removed).take();
}

TarvikMessageFileDiff Coding<TarvikMessageFileDiff>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // Both counts have the same type, so their order here must follow the struct: added, then
    // removed.
    return {object.required<std::string>("path"), object.required<std::int64_t>("added"),
            object.required<std::int64_t>("removed")};
}

Value Coding<TarvikMessagePreviewCard>::encode(const TarvikMessagePreviewCard& card)
{
    return ObjectWriter()
        .set("projectID", card.projectID)
        .set("versionID", card.versionID)
        .set("title", card.title)
        .take();
}

TarvikMessagePreviewCard Coding<TarvikMessagePreviewCard>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<Uuid>("projectID"), object.required<Uuid>("versionID"),
            object.required<std::string>("title")};
}

Value Coding<TarvikMessageBlock>::encode(const TarvikMessageBlock& block)
{
    // The payload's type selects its encoder. `text` and `error` encode alike here and differ only
    // in the key added below, as in {"error":{"_0":"x"}}.
    const Value payload = std::visit([](const auto& value) { return json::encode(value); }, block.payload);
    return encodeCase(blockKindNames[block.payload.index()], ObjectWriter().set("_0", payload).take());
}

TarvikMessageBlock Coding<TarvikMessageBlock>::decode(const Value& value, const Path& path)
{
    using Kind = TarvikMessageBlock::Kind;
    // The names are searched in variant order, so the index found can be cast straight to Kind.
    const CaseEntry entry = readCase(value, path, blockKindNames);
    // Adds the kind to the path, so a failure inside the payload is reported beneath it.
    const Path casePath = path.child(blockKindNames[entry.index]);
    const ObjectReader inner(*entry.payload, casePath);
    switch (static_cast<Kind>(entry.index)) {
    case Kind::text: return TarvikMessageBlock::text(inner.required<std::string>("_0"));
    case Kind::code: return TarvikMessageBlock::code(inner.required<TarvikMessageCodeBlock>("_0"));
    case Kind::toolCall: return TarvikMessageBlock::toolCall(inner.required<TarvikMessageToolCall>("_0"));
    case Kind::fileDiff: return TarvikMessageBlock::fileDiff(inner.required<TarvikMessageFileDiff>("_0"));
    case Kind::previewCard: return TarvikMessageBlock::previewCard(inner.required<TarvikMessagePreviewCard>("_0"));
    case Kind::error: return TarvikMessageBlock::error(inner.required<std::string>("_0"));
    }
    // Reached only when the index matches no case above, such as a kind added to the macro but not
    // to the switch.
    throwCorrupted(path, "object", "Unknown message block kind.");
}

Value Coding<TarvikMessage>::encode(const TarvikMessage& message)
{
    return ObjectWriter()
        .set("id", message.id)
        .set("conversationID", message.conversationID)
        .set("role", message.role)
        .set("blocks", message.blocks)
        .set("createdAt", message.createdAt)
        .take();
}

// Reads the same keys that encode writes. A new field has to be added on both sides, and reading
// it as required would refuse messages stored without it.
TarvikMessage Coding<TarvikMessage>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    TarvikMessage message;
    message.id = object.required<Uuid>("id");
    message.conversationID = object.required<Uuid>("conversationID");
    message.role = object.required<TarvikMessageRole>("role");
    message.blocks = object.required<std::vector<TarvikMessageBlock>>("blocks");
    message.createdAt = object.required<Date>("createdAt");
    return message;
}

} // namespace tarvik::json
