/*
 * Holds the parts of the chat message types that need more than a header: the shared attachment
 * content with its Base64 text, the hashes, and the JSON forms. A message's hash and JSON form go
 * through those of its author and attachments, down to the attachment's bytes. The hashes must
 * stay in step with equality, and the keys written by an encoder with those its decoder reads.
 */
#include "TarvikUI/Chat/ChatMessage.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"

#include <string_view>

// Delegates with empty bytes so that the content pointer is set here too; the accessors
// dereference it without a check.
TarvikAttachmentData::TarvikAttachmentData() : TarvikAttachmentData(tarvik::Bytes{})
{}

TarvikAttachmentData::TarvikAttachmentData(tarvik::Bytes bytes) : m_content(std::make_shared<Content>())
{
    m_content->bytes = std::move(bytes);
}

const std::string& TarvikAttachmentData::base64() const
{
    // Concurrent first callers wait until one has filled the text, and later calls only read it.
    // Should the encoding throw, the flag stays unset and the next call tries again. The returned
    // reference lives as long as some copy still holds the content.
    std::call_once(m_content->encoding,
                   [content = m_content.get()] { content->base64 = tarvik::base64Encode(content->bytes); });
    return m_content->base64;
}

std::size_t std::hash<TarvikChatAttachment>::operator()(const TarvikChatAttachment& attachment) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(attachment.id).add(attachment.name).add(static_cast<int>(attachment.kind));
    // Feeding the flag first keeps an attachment with no content apart from one with empty
    // content, which equality also tells apart.
    feed.add(attachment.data.has_value());
    // Hashes the bytes and not the shared pointer, since two separately made contents with the
    // same bytes are equal. The cost grows with the size of the picture.
    if (attachment.data)
        feed.add(std::string_view(reinterpret_cast<const char*>(attachment.data->data()), attachment.data->size()));
    return feed.value();
}

std::size_t std::hash<TarvikChatMessage::Author>::operator()(const TarvikChatMessage::Author& author) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(author.index());
    if (const auto* agent = std::get_if<TarvikChatMessage::Agent>(&author))
        feed.add(agent->id).add(agent->name);
    return feed.value();
}

std::size_t std::hash<TarvikChatMessage>::operator()(const TarvikChatMessage& message) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(message.id).add(message.author).add(message.text).add(message.at);
    feed.add(message.preview.has_value());
    if (message.preview)
        feed.add(static_cast<int>(*message.preview));
    // The count goes in before the items, marking where the list begins and how long it is.
    feed.add(message.attachments.size());
    for (const auto& attachment : message.attachments)
        feed.add(attachment);
    return feed.value();
}

namespace tarvik::json {

Value Coding<TarvikAttachmentData>::encode(const TarvikAttachmentData& data)
{
    return data.base64();
}

TarvikAttachmentData Coding<TarvikAttachmentData>::decode(const Value& value, const Path& path)
{
    // The decoded bytes become a new content through the implicit constructor. The Base64 text
    // just read is not kept, so the first save afterwards encodes it again.
    return Coding<Bytes>::decode(value, path);
}

Value Coding<TarvikChatAttachment>::encode(const TarvikChatAttachment& attachment)
{
    return ObjectWriter()
        .set("id", attachment.id)
        .set("name", attachment.name)
        .set("kind", attachment.kind)
        .set("data", attachment.data)
        .take();
}

TarvikChatAttachment Coding<TarvikChatAttachment>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    TarvikChatAttachment attachment;
    attachment.id = object.required<Uuid>("id");
    attachment.name = object.required<std::string>("name");
    attachment.kind = object.required<TarvikChatAttachment::Kind>("kind");
    // The one member that may be absent; the result then has a name but no content.
    attachment.data = object.optional<TarvikAttachmentData>("data");
    return attachment;
}

Value Coding<TarvikChatMessage::Agent>::encode(const TarvikChatMessage::Agent& agent)
{
    return ObjectWriter().set("id", agent.id).set("name", agent.name).take();
}

TarvikChatMessage::Agent Coding<TarvikChatMessage::Agent>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    TarvikChatMessage::Agent agent;
    agent.id = object.required<std::string>("id");
    agent.name = object.required<std::string>("name");
    return agent;
}

Value Coding<TarvikChatMessage>::encode(const TarvikChatMessage& message)
{
    return ObjectWriter()
        .set("id", message.id)
        .set("author", message.author)
        .set("text", message.text)
        .set("at", message.at)
        .set("preview", message.preview)
        .set("attachments", message.attachments)
        .take();
}

TarvikChatMessage Coding<TarvikChatMessage>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    TarvikChatMessage message;
    message.id = object.required<Uuid>("id");
    message.author = object.required<TarvikChatMessage::Author>("author");
    message.text = object.required<std::string>("text");
    message.at = object.required<Date>("at");
    message.preview = object.optional<TarvikPreviewDevice>("preview");
    // Required even for a message that carries nothing: an empty list is accepted, a missing one
    // is not.
    message.attachments = object.required<std::vector<TarvikChatAttachment>>("attachments");
    return message;
}

} // namespace tarvik::json
