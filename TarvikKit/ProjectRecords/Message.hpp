#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace TarvikKit {

#define TARVIK_ENUMERATE_MESSAGE_ROLE(X) X(user) X(agent) X(system)
// Who wrote a message of a project conversation.
enum class MessageRole { TARVIK_ENUMERATE_MESSAGE_ROLE(TARVIK_ENUM_CASE) };

// A code listing.
struct CodeBlock {
    std::optional<std::string> language{};
    std::string code{};

    friend bool operator==(const CodeBlock&, const CodeBlock&) = default;
};

// A tool the agent runs, with how far it has got.
struct ToolCall {
#define TARVIK_ENUMERATE_TOOL_CALL_STATUS(X) X(running) X(succeeded) X(failed)
    enum class Status { TARVIK_ENUMERATE_TOOL_CALL_STATUS(TARVIK_ENUM_CASE) };

    std::string name{};
    std::string summary{};
    Status status = Status::running;

    friend bool operator==(const ToolCall&, const ToolCall&) = default;
};

// The size of a change to one file; whoever makes the block decides what the counts count.
struct FileDiff {
    std::string path{};
    std::int64_t added = 0;
    std::int64_t removed = 0;

    friend bool operator==(const FileDiff&, const FileDiff&) = default;
};

// A card pointing at a built version of a project.
struct PreviewCard {
    tarvik::Uuid projectID{};
    tarvik::Uuid versionID{};
    std::string title{};

    friend bool operator==(const PreviewCard&, const PreviewCard&) = default;
};

// One typed piece of a message. The kinds follow the payload's position, so `text` and `error`
// can both carry a plain text.
struct MessageBlock {
#define TARVIK_ENUMERATE_MESSAGE_BLOCK_KIND(X) X(text) X(code) X(toolCall) X(fileDiff) X(previewCard) X(error)
    enum class Kind { TARVIK_ENUMERATE_MESSAGE_BLOCK_KIND(TARVIK_ENUM_CASE) };
    using Payload = std::variant<std::string, CodeBlock, ToolCall, FileDiff, PreviewCard, std::string>;

    Payload payload{};

    static MessageBlock text(std::string text)
    {
        return {Payload(std::in_place_index<0>, std::move(text))};
    }
    static MessageBlock code(CodeBlock code)
    {
        return {Payload(std::in_place_index<1>, std::move(code))};
    }
    static MessageBlock toolCall(ToolCall call)
    {
        return {Payload(std::in_place_index<2>, std::move(call))};
    }
    static MessageBlock fileDiff(FileDiff diff)
    {
        return {Payload(std::in_place_index<3>, std::move(diff))};
    }
    static MessageBlock previewCard(PreviewCard card)
    {
        return {Payload(std::in_place_index<4>, std::move(card))};
    }
    static MessageBlock error(std::string message)
    {
        return {Payload(std::in_place_index<5>, std::move(message))};
    }

    Kind kind() const
    {
        return static_cast<Kind>(payload.index());
    }
    // The payload of kind K; throws std::bad_variant_access for a block of another kind.
    template <Kind K>
    const auto& get() const
    {
        return std::get<static_cast<std::size_t>(K)>(payload);
    }

    friend bool operator==(const MessageBlock&, const MessageBlock&) = default;
};

// One message of a project conversation; its fields do not change once it is made.
struct Message {
    tarvik::Uuid id{};
    tarvik::Uuid conversationID{};
    MessageRole role = MessageRole::user;
    std::vector<MessageBlock> blocks{};
    tarvik::Date createdAt{};

    friend bool operator==(const Message&, const Message&) = default;
};

} // namespace TarvikKit

TARVIK_ENUM_NAMES(TarvikKit::MessageRole, TARVIK_ENUMERATE_MESSAGE_ROLE)
TARVIK_ENUM_NAMES(TarvikKit::ToolCall::Status, TARVIK_ENUMERATE_TOOL_CALL_STATUS)
TARVIK_ENUM_NAMES(TarvikKit::MessageBlock::Kind, TARVIK_ENUMERATE_MESSAGE_BLOCK_KIND)

template <>
struct std::hash<TarvikKit::MessageBlock> {
    std::size_t operator()(const TarvikKit::MessageBlock& block) const noexcept;
};

template <>
struct std::hash<TarvikKit::Message> {
    std::size_t operator()(const TarvikKit::Message& message) const noexcept;
};

template <>
struct tarvik::json::Coding<TarvikKit::CodeBlock> {
    static Value encode(const TarvikKit::CodeBlock& block);
    static TarvikKit::CodeBlock decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikKit::ToolCall> {
    static Value encode(const TarvikKit::ToolCall& call);
    static TarvikKit::ToolCall decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikKit::FileDiff> {
    static Value encode(const TarvikKit::FileDiff& diff);
    static TarvikKit::FileDiff decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikKit::PreviewCard> {
    static Value encode(const TarvikKit::PreviewCard& card);
    static TarvikKit::PreviewCard decode(const Value& value, const Path& path);
};

// {"<kind>":{"_0":<payload>}}: exactly one kind key counts, other keys are ignored.
template <>
struct tarvik::json::Coding<TarvikKit::MessageBlock> {
    static Value encode(const TarvikKit::MessageBlock& block);
    static TarvikKit::MessageBlock decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikKit::Message> {
    static Value encode(const TarvikKit::Message& message);
    static TarvikKit::Message decode(const Value& value, const Path& path);
};
