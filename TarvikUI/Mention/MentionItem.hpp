#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Records/Platform.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikUI/Connectors/Connector.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TarvikProject;
struct TarvikHistoryEntry;

#define TARVIK_ENUMERATE_MENTION_KIND(X) X(project) X(chat) X(source)

// Something a message can point at after an "@": a project, an earlier chat or a result found
// through a connector, with how its row shows and the token a choice leaves in the text.
struct TarvikMentionItem {
    enum class Kind { TARVIK_ENUMERATE_MENTION_KIND(TARVIK_ENUM_CASE) };

    tarvik::Uuid id;
    Kind kind = Kind::project;
    std::string title;
    std::string subtitle;
    std::string symbol;
    std::optional<TarvikTool> tool;
    std::optional<TarvikPlatform> platform;
    std::optional<std::string> sourceID;
    std::optional<TarvikConnectorKind> sourceKind;

    TarvikMentionItem(tarvik::Uuid id, Kind kind, std::string title, std::string subtitle, std::string symbol,
                      std::optional<TarvikTool> tool, std::optional<TarvikPlatform> platform)
        : id(id),
          kind(kind),
          title(std::move(title)),
          subtitle(std::move(subtitle)),
          symbol(std::move(symbol)),
          tool(tool),
          platform(platform)
    {}
    static TarvikMentionItem project(const TarvikProject& project);
    static TarvikMentionItem chat(const TarvikHistoryEntry& entry);
    // A new id on every call: the same result found twice is two candidates.
    static TarvikMentionItem source(const TarvikConnectorItem& item);

    // "@" and the title between straight double quotation marks. The title's own straight quotes
    // become closing curly ones and its line breaks spaces: titles come from outside services, and
    // a quote in one would end the token early and let the rest read as a "/" command or a "#" tag
    // the person never typed.
    std::string insertToken() const;

    friend bool operator==(const TarvikMentionItem&, const TarvikMentionItem&) = default;
};

TARVIK_ENUM_NAMES(TarvikMentionItem::Kind, TARVIK_ENUMERATE_MENTION_KIND)

// Finds the mention being typed at the end of the composer's text and narrows candidates to it.
namespace TarvikMentionQuery {

struct Active {
    // Byte offset of the "@"; the mention runs from there to the end of the text.
    std::size_t from = 0;
    // What follows the "@", possibly nothing.
    std::string query;
    friend bool operator==(const Active&, const Active&) = default;
};

// The last "@" of the text when it opens the text or follows white space, a line break, "(", "[",
// "—" or "-", and what follows it holds no white space and does not open with a straight quote.
std::optional<Active> active(std::string_view text);
// The items whose title, or else subtitle, contains the trimmed query (case ignored, accents not,
// in the current locale), in their order; every item for a blank query.
std::vector<TarvikMentionItem> filtered(const std::vector<TarvikMentionItem>& items, std::string_view query);

} // namespace TarvikMentionQuery

template <>
struct std::hash<TarvikMentionItem> {
    std::size_t operator()(const TarvikMentionItem& item) const noexcept;
};
