#include "TarvikUI/Chat/ChatMessage.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikChatMessage>::encode(const TarvikChatMessage& message)
{
    return ObjectWriter()
        .set("id", message.id)
        .set("author", message.author)
        .set("text", message.text)
        .set("at", message.at)
        .take();
}

TarvikChatMessage Coding<TarvikChatMessage>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<Uuid>("id"), object.required<std::string>("author"), object.required<std::string>("text"),
            object.required<Date>("at")};
}

} // namespace tarvik::json
