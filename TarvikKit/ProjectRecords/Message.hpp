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

#define TARVIK_ENUMERATE_MESSAGE_ROLE(X) X(user) X(agent) X(system)
// Who wrote a message of a project conversation.
enum class TarvikMessageRole { TARVIK_ENUMERATE_MESSAGE_ROLE(TARVIK_ENUM_CASE) };

// A code listing.
struct TarvikMessageCodeBlock {
    std::optional<std::string> language{};
    std::string code{};

    friend bool operator==(const TarvikMessageCodeBlock&, const TarvikMessageCodeBlock&) = default;
};

// A tool the agent runs, with how far it has got.
struct TarvikMessageToolCall {
#define TARVIK_ENUMERATE_MESSAGE_TOOL_CALL_STATUS(X) X(running) X(succeeded) X(failed)
    enum class Status { TARVIK_ENUMERATE_MESSAGE_TOOL_CALL_STATUS(TARVIK_ENUM_CASE) };

    std::string name{};
    std::string summary{};
    Status status = Status::running;

    friend bool operator==(const TarvikMessageToolCall&, const TarvikMessageToolCall&) = default;
};

// The size of a change to one file; whoever makes the block decides what the counts count.
struct TarvikMessageFileDiff {
    std::string path{};
    std::int64_t added = 0;
    std::int64_t removed = 0;

    friend bool operator==(const TarvikMessageFileDiff&, const TarvikMessageFileDiff&) = default;
};

// A card pointing at a built version of a project.
struct TarvikMessagePreviewCard {
    tarvik::Uuid projectID{};
    tarvik::Uuid versionID{};
    std::string title{};

    friend bool operator==(const TarvikMessagePreviewCard&, const TarvikMessagePreviewCard&) = default;
};

// One typed piece of a message. The kinds follow the payload's position, so `text` and `error`
// can both carry a plain text.
struct TarvikMessageBlock {
#define TARVIK_ENUMERATE_MESSAGE_BLOCK_KIND(X) X(text) X(code) X(toolCall) X(fileDiff) X(previewCard) X(error)
    enum class Kind { TARVIK_ENUMERATE_MESSAGE_BLOCK_KIND(TARVIK_ENUM_CASE) };
    using Payload = std::variant<std::string, TarvikMessageCodeBlock, TarvikMessageToolCall, TarvikMessageFileDiff,
                                 TarvikMessagePreviewCard, std::string>;

    Payload payload{};

    static TarvikMessageBlock text(std::string text)
    {
        return {Payload(std::in_place_index<0>, std::move(text))};
    }
    static TarvikMessageBlock code(TarvikMessageCodeBlock code)
    {
        return {Payload(std::in_place_index<1>, std::move(code))};
    }
    static TarvikMessageBlock toolCall(TarvikMessageToolCall call)
    {
        return {Payload(std::in_place_index<2>, std::move(call))};
    }
    static TarvikMessageBlock fileDiff(TarvikMessageFileDiff diff)
    {
        return {Payload(std::in_place_index<3>, std::move(diff))};
    }
    static TarvikMessageBlock previewCard(TarvikMessagePreviewCard card)
    {
        return {Payload(std::in_place_index<4>, std::move(card))};
    }
    static TarvikMessageBlock error(std::string message)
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

    friend bool operator==(const TarvikMessageBlock&, const TarvikMessageBlock&) = default;
};

// One message of a project conversation; its fields do not change once it is made.
struct TarvikMessage {
    tarvik::Uuid id{};
    tarvik::Uuid conversationID{};
    TarvikMessageRole role = TarvikMessageRole::user;
    std::vector<TarvikMessageBlock> blocks{};
    tarvik::Date createdAt{};

    friend bool operator==(const TarvikMessage&, const TarvikMessage&) = default;
};

TARVIK_ENUM_NAMES(TarvikMessageRole, TARVIK_ENUMERATE_MESSAGE_ROLE)
TARVIK_ENUM_NAMES(TarvikMessageToolCall::Status, TARVIK_ENUMERATE_MESSAGE_TOOL_CALL_STATUS)
TARVIK_ENUM_NAMES(TarvikMessageBlock::Kind, TARVIK_ENUMERATE_MESSAGE_BLOCK_KIND)

template <>
struct std::hash<TarvikMessageBlock> {
    std::size_t operator()(const TarvikMessageBlock& block) const noexcept;
};

template <>
struct std::hash<TarvikMessage> {
    std::size_t operator()(const TarvikMessage& message) const noexcept;
};

template <>
struct tarvik::json::Coding<TarvikMessageCodeBlock> {
    static Value encode(const TarvikMessageCodeBlock& block);
    static TarvikMessageCodeBlock decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikMessageToolCall> {
    static Value encode(const TarvikMessageToolCall& call);
    static TarvikMessageToolCall decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikMessageFileDiff> {
    static Value encode(const TarvikMessageFileDiff& diff);
    static TarvikMessageFileDiff decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikMessagePreviewCard> {
    static Value encode(const TarvikMessagePreviewCard& card);
    static TarvikMessagePreviewCard decode(const Value& value, const Path& path);
};

// {"<kind>":{"_0":<payload>}}: exactly one kind key counts, other keys are ignored.
template <>
struct tarvik::json::Coding<TarvikMessageBlock> {
    static Value encode(const TarvikMessageBlock& block);
    static TarvikMessageBlock decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikMessage> {
    static Value encode(const TarvikMessage& message);
    static TarvikMessage decode(const Value& value, const Path& path);
};
