#pragma once

#include "TarvikKit/Trust/Content.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

#define TARVIK_ENUMERATE_CONTEXT_ITEM_KIND(X)                                                                          \
    X(instruction) X(sourceFile) X(architecture) X(decision) X(memory) X(toolResult) X(conversation) X(research)
// One candidate piece of context for an agent, with how relevant its caller thinks it is.
class TarvikContextItem {
public:
    enum class Kind { TARVIK_ENUMERATE_CONTEXT_ITEM_KIND(TARVIK_ENUM_CASE) };

    // The ranking weight of a kind: instructions first, then decisions, architecture, memory, ….
    static double weight(Kind kind);

    // A text's size in tokens: its characters divided by 4, at least 1.
    static std::int64_t estimate(std::string_view text);

    TarvikContextItem(tarvik::Uuid id, Kind kind, TarvikContent content, double relevance,
                      std::optional<std::int64_t> version = std::nullopt);

    const tarvik::Uuid& id() const { return m_id; }
    Kind kind() const { return m_kind; }

    TarvikContent content;
    double relevance = 0; // callers give 0 to 1; nothing clamps it
    std::int64_t estimatedTokens = 1;
    std::optional<std::int64_t> version;

    friend bool operator==(const TarvikContextItem&, const TarvikContextItem&) = default;

private:
    tarvik::Uuid m_id;
    Kind m_kind;
};

TARVIK_ENUM_NAMES(TarvikContextItem::Kind, TARVIK_ENUMERATE_CONTEXT_ITEM_KIND)
