#pragma once

#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#define TARVIK_ENUMERATE_CHAT_ATTACHMENT_KIND(X) X(image) X(file)

// The content of an attached picture or file. It never changes once made and every copy of its
// message shares it: a save copies the whole system state, pictures and all, and writes each
// picture as Base64, which is made once per content instead of at every save.
class TarvikAttachmentData {
public:
    TarvikAttachmentData();
    // Implicit: the content is a value of bytes.
    TarvikAttachmentData(tarvik::Bytes bytes);
    // A copy shares the content, and so does a move: no copy is ever left without content.
    TarvikAttachmentData(const TarvikAttachmentData&) = default;
    TarvikAttachmentData& operator=(const TarvikAttachmentData&) = default;

    const tarvik::Bytes& bytes() const { return m_content->bytes; }
    const std::uint8_t* data() const { return m_content->bytes.data(); }
    std::size_t size() const { return m_content->bytes.size(); }
    bool empty() const { return m_content->bytes.empty(); }
    // The bytes in standard Base64, made at the first call on any copy; safe from any thread.
    const std::string& base64() const;

    friend bool operator==(const TarvikAttachmentData& left, const TarvikAttachmentData& right)
    {
        return left.m_content == right.m_content || left.bytes() == right.bytes();
    }

private:
    struct Content {
        tarvik::Bytes bytes;
        std::once_flag encoding;
        std::string base64;
    };
    std::shared_ptr<Content> m_content;
};

// A picture or file the person sent with a message, carried inside that message.
struct TarvikChatAttachment {
    enum class Kind { TARVIK_ENUMERATE_CHAT_ATTACHMENT_KIND(TARVIK_ENUM_CASE) };

    tarvik::Uuid id;
    std::string name;
    Kind kind = Kind::file;
    // Absent when only the name is known; an empty content is a different thing.
    std::optional<TarvikAttachmentData> data;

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

// Standard Base64, as raw bytes are written.
template <>
struct tarvik::json::Coding<TarvikAttachmentData> {
    static Value encode(const TarvikAttachmentData& data);
    static TarvikAttachmentData decode(const Value& value, const Path& path);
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
