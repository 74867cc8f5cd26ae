/*
 * Holds the fixed numbers that ranking and budgeting rest on, and builds an item with its token
 * estimate already set.
 */
#include "TarvikKit/Context/ContextItem.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>

double TarvikContextItem::weight(Kind kind)
{
    switch (kind) {
    case Kind::instruction: return 100;
    case Kind::sourceFile: return 15;
    case Kind::architecture: return 30;
    case Kind::decision: return 40;
    case Kind::memory: return 20;
    case Kind::toolResult: return 12;
    case Kind::conversation: return 10;
    case Kind::research: return 8;
    }
    return 0;
}

std::int64_t TarvikContextItem::estimate(std::string_view text)
{
    // Whole-number division: 11 characters give 2, and 3 give 0, raised to 1, so even an empty
    // text costs a token.
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(tarvik::text::graphemeCount(text) / 4));
}

// The estimate reads `this->content`, as the parameter has been moved from by then; this relies on
// `content` being declared before `estimatedTokens`.
TarvikContextItem::TarvikContextItem(tarvik::Uuid id, Kind kind, TarvikContent content, double relevance,
                                     std::optional<std::int64_t> version)
    : content(std::move(content)),
      relevance(relevance),
      estimatedTokens(estimate(this->content.text)),
      version(version),
      m_id(id),
      m_kind(kind)
{}
