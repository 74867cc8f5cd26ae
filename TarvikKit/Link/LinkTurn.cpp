/*
 * Gives a chat turn its model text, its hash and its JSON form. The hash and both directions of
 * the coding go through the same eight fields, so a new field has to be considered in each of them
 * as well as in the struct.
 */
#include "TarvikKit/Link/LinkTurn.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikKit/Trust/Content.hpp"
#include "TarvikKit/Trust/SecretScanner.hpp"
#include "TarvikPlatform/Json.hpp"

std::string TarvikLinkTurn::forModel() const
{
    // Empty evidence counts as none, so no empty fence is produced.
    if (!evidence || evidence->empty())
        return text;
    // Redaction works on the text before it is fenced, and the turn itself keeps its evidence
    // unchanged.
    const std::string fenced = TarvikContent{TarvikSecretScanner::redact(*evidence).text, TarvikTrust::toolResult,
                                             "turn evidence", std::nullopt}
                                   .rendered();
    // A turn with evidence alone starts directly with the fence, without the blank line that
    // otherwise separates the two.
    if (text.empty())
        return fenced;
    return text + "\n\n" + fenced;
}

std::size_t std::hash<TarvikLinkTurn>::operator()(const TarvikLinkTurn& turn) const noexcept
{
    // Equal turns must hash equally, so feed nothing here that the defaulted comparison ignores.
    return tarvik::HashFeed()
        .add(turn.id)
        .add(turn.chat)
        .add(turn.chatTitle)
        .add(turn.author)
        .add(turn.text)
        .add(turn.at.sinceReferenceDate)
        .add(turn.agent)
        .add(turn.evidence)
        .value();
}

namespace tarvik::json {

Value Coding<TarvikLinkTurn>::encode(const TarvikLinkTurn& turn)
{
    return ObjectWriter()
        .set("id", turn.id)
        .set("chat", turn.chat)
        .set("chatTitle", turn.chatTitle)
        .set("author", turn.author)
        .set("text", turn.text)
        .set("at", turn.at)
        .set("agent", turn.agent)
        .set("evidence", turn.evidence)
        .take();
}

TarvikLinkTurn Coding<TarvikLinkTurn>::decode(const Value& value, const Path& path)
{
    return decode(value, path, SystemClock::shared().now());
}

// Taking the moment as an argument makes the result repeatable for a document without a time. A
// missing title reads as empty text, while a missing agent or evidence stays absent.
TarvikLinkTurn Coding<TarvikLinkTurn>::decode(const Value& value, const Path& path, Date now)
{
    const ObjectReader object(value, path);
    TarvikLinkTurn turn;
    turn.id = object.required<Uuid>("id");
    turn.chat = object.required<Uuid>("chat");
    turn.chatTitle = object.optional<std::string>("chatTitle").value_or("");
    turn.author = object.required<TarvikLinkTurn::Author>("author");
    turn.text = object.required<std::string>("text");
    turn.at = object.optional<Date>("at").value_or(now);
    turn.agent = object.optional<std::string>("agent");
    turn.evidence = object.optional<std::string>("evidence");
    return turn;
}

} // namespace tarvik::json
