#pragma once

#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#define TARVIK_ENUMERATE_CHAT_ATTACHMENT_KIND(X) X(image) X(file)

// A picture or file the person sent with a message, carried inside that message.
struct TarvikChatAttachment {
    enum class Kind { TARVIK_ENUMERATE_CHAT_ATTACHMENT_KIND(TARVIK_ENUM_CASE) };

    tarvik::Uuid id;
    std::string name;
    Kind kind = Kind::file;
    // Absent when only the name is known; an empty content is a different thing.
    std::optional<tarvik::Bytes> data;

    friend bool operator==(const TarvikChatAttachment&, const TarvikChatAttachment&) = default;
};

TARVIK_ENUM_NAMES(TarvikChatAttachment::Kind, TARVIK_ENUMERATE_CHAT_ATTACHMENT_KIND)

// One message of a chat with an agent or a team, oldest first in its chat. Lists identify it by
// `id`; equality and hashing take every field, in order.
struct TarvikChatMessage {
    struct Person {
        static constexpr std::string_view caseName = "person";
        friend bool operator==(const Person&, const Person&) = default;
    };
    struct Agent {
        static constexpr std::string_view caseName = "agent";
        std::string id;
        std::string name;
        friend bool operator==(const Agent&, const Agent&) = default;
    };
    // Who wrote it: the person, or one agent (in a team chat, each member that answers).
    using Author = std::variant<Person, Agent>;

    tarvik::Uuid id;
    Author author = Person{};
    std::string text;
    tarvik::Date at;
    // Only on an agent's answer to a build request: the form its live preview is shown in.
    std::optional<TarvikPreviewDevice> preview = std::nullopt;
    std::vector<TarvikChatAttachment> attachments = {};

    bool isPerson() const { return std::holds_alternative<Person>(author); }

    friend bool operator==(const TarvikChatMessage&, const TarvikChatMessage&) = default;
};

template <>
struct std::hash<TarvikChatAttachment> {
    std::size_t operator()(const TarvikChatAttachment& attachment) const noexcept;
};

template <>
struct std::hash<TarvikChatMessage::Author> {
    std::size_t operator()(const TarvikChatMessage::Author& author) const noexcept;
};

template <>
struct std::hash<TarvikChatMessage> {
    std::size_t operator()(const TarvikChatMessage& message) const noexcept;
};

// Read strictly: every member the form requires must be there with its type, "kind" and "preview"
// must be known names, and an author names exactly one of "person" and "agent".
template <>
struct tarvik::json::Coding<TarvikChatAttachment> {
    static Value encode(const TarvikChatAttachment& attachment);
    static TarvikChatAttachment decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikChatMessage::Agent> {
    static Value encode(const TarvikChatMessage::Agent& agent);
    static TarvikChatMessage::Agent decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikChatMessage> {
    static Value encode(const TarvikChatMessage& message);
    static TarvikChatMessage decode(const Value& value, const Path& path);
};
