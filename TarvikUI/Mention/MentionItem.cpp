/*
 * Turns projects, chats and connector items into one kind of mention, and handles the text side of
 * mentioning. While a person types, the end of the text is examined for an unfinished mention, and
 * its query narrows the candidates by title and subtitle. A chosen item is written into the text
 * as a quoted token, whose opening quote tells the detection that this mention is finished. The
 * hash at the end lets mentions serve as keys in unordered containers.
 */
#include "TarvikUI/Mention/MentionItem.hpp"

#include "TarvikPlatform/LocalizedSearch.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Creation/Project.hpp"
#include "TarvikUI/Sidebar/HistoryEntry.hpp"

#include <functional>

TarvikMentionItem TarvikMentionItem::project(const TarvikProject& project)
{
    return {project.id(), Kind::project, project.name, tarvik::projectKind::localizedName(project.kind),
            "folder",     std::nullopt,  std::nullopt};
}

// A tool takes precedence: its name and symbol are used and the entry's platform is left out.
// Without one, the platform supplies the subtitle.
TarvikMentionItem TarvikMentionItem::chat(const TarvikHistoryEntry& entry)
{
    if (entry.tool)
        return {entry.id,
                Kind::chat,
                entry.title,
                tarvik::localizedName(*entry.tool),
                std::string(tarvik::symbol(*entry.tool)),
                entry.tool,
                std::nullopt};
    return {entry.id,      Kind::chat,   entry.title,   tarvik::localizedTitle(entry.platform),
            "bubble.left", std::nullopt, entry.platform};
}

TarvikMentionItem TarvikMentionItem::source(const TarvikConnectorItem& item)
{
    // The id is new on every call, so two mentions of the same connector item differ in id;
    // sourceID is what ties them to it.
    TarvikMentionItem mention(tarvik::Uuid::random(), Kind::source, item.title, item.subtitle,
                              std::string(tarvik::connectorKind::symbol(item.kind)), std::nullopt, std::nullopt);
    mention.sourceID = item.id;
    mention.sourceKind = item.kind;
    return mention;
}

// Line breaks become spaces and straight quotes become closing curly ones, so the only straight
// quotes are the two around the title. The title Plan "A" gives @"Plan ”A”".
std::string TarvikMentionItem::insertToken() const
{
    std::string token = "@\"";
    // Room for the at sign and both quotes; a replaced quote grows from one byte to three, so the
    // string may still have to grow.
    token.reserve(title.size() + 4);
    for (std::size_t at = 0; at < title.size();) {
        if (const std::size_t lineBreak = tarvik::text::lineBreakLength(title, at)) {
            // A CR LF pair is one line break, and one space.
            at += lineBreak == 1 && title[at] == '\r' && at + 1 < title.size() && title[at + 1] == '\n' ? 2 : lineBreak;
            token += ' ';
        } else if (title[at] == '"') {
            token += "\u201D";
            ++at;
        } else {
            token += title[at++];
        }
    }
    return token + "\"";
}

namespace TarvikMentionQuery {

namespace {

bool opensAMention(std::string_view character)
{
    return character == "(" || character == "[" || character == "\u2014" || character == "-" ||
           tarvik::text::holdsWhitespaceOrNewline(character);
}

} // namespace

// Looks only at the last "@" and does not fall back to an earlier one. "see @pla" gives offset 4
// and the query "pla"; "a@b" gives nothing, because a letter stands before the sign.
std::optional<Active> active(std::string_view text)
{
    // The last "@" that is a character of its own: one a combining mark sits on is another character.
    std::size_t at = text.rfind('@');
    while (at != std::string_view::npos && tarvik::text::prefix(text.substr(at), 1) != "@")
        at = at == 0 ? std::string_view::npos : text.rfind('@', at - 1);
    if (at == std::string_view::npos)
        return std::nullopt;
    // An "@" at the very start needs nothing before it.
    if (at > 0 && !opensAMention(tarvik::text::suffix(text.substr(0, at), 1)))
        return std::nullopt;
    const std::string_view query = text.substr(at + 1);
    // Whitespace ends a mention, and a quote right after the sign marks a token already inserted.
    // An empty query passes, so a lone "@" counts as active.
    if (tarvik::text::holdsWhitespaceOrNewline(query) || query.starts_with('"'))
        return std::nullopt;
    // The position is a byte offset into the text, not a count of characters.
    return Active{at, std::string(query)};
}

// Keeps the order of the candidates; a blank query returns them all.
std::vector<TarvikMentionItem> filtered(const std::vector<TarvikMentionItem>& items, std::string_view query)
{
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(query);
    if (trimmed.empty())
        return items;
    // Set up once for the query: this runs at every keystroke over every candidate.
    tarvik::text::LocalizedSearch search(trimmed);
    std::vector<TarvikMentionItem> kept;
    for (const TarvikMentionItem& item : items)
        if (search.foundIn(item.title) || search.foundIn(item.subtitle))
            kept.push_back(item);
    return kept;
}

} // namespace TarvikMentionQuery

// Equal items must hash alike, so a field may be mixed in only if equality compares it too.
std::size_t std::hash<TarvikMentionItem>::operator()(const TarvikMentionItem& item) const noexcept
{
    std::size_t seed = 0;
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    const auto optional = [&mix](const auto& value, const auto& hashOf) {
        // Presence is mixed in before the value, so an absent field still changes the seed and
        // leaves its mark in the sequence.
        mix(value.has_value());
        if (value)
            mix(hashOf(*value));
    };
    mix(std::hash<tarvik::Uuid>{}(item.id));
    mix(std::hash<std::string_view>{}(tarvik::rawName(item.kind)));
    mix(std::hash<std::string>{}(item.title));
    mix(std::hash<std::string>{}(item.subtitle));
    mix(std::hash<std::string>{}(item.symbol));
    optional(item.tool, [](TarvikTool tool) { return std::hash<std::string_view>{}(tarvik::rawName(tool)); });
    optional(item.platform,
             [](TarvikPlatform platform) { return std::hash<std::string_view>{}(tarvik::rawName(platform)); });
    optional(item.sourceID, [](const std::string& id) { return std::hash<std::string>{}(id); });
    optional(item.sourceKind,
             [](TarvikConnectorKind kind) { return std::hash<std::string_view>{}(tarvik::connectorKind::id(kind)); });
    return seed;
}
