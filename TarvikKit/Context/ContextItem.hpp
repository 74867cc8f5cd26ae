#pragma once

#include "TarvikKit/Trust/Content.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

// One candidate piece of context for an agent, with how relevant its caller thinks it is.
class TarvikContextItem {
public:
    enum class Kind { instruction, sourceFile, architecture, decision, memory, toolResult, conversation, research };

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

template <>
struct tarvik::EnumNames<TarvikContextItem::Kind> {
    using Kind = TarvikContextItem::Kind;
    static constexpr std::array<std::pair<Kind, std::string_view>, 8> table{{
        {Kind::instruction, "instruction"},
        {Kind::sourceFile, "sourceFile"},
        {Kind::architecture, "architecture"},
        {Kind::decision, "decision"},
        {Kind::memory, "memory"},
        {Kind::toolResult, "toolResult"},
        {Kind::conversation, "conversation"},
        {Kind::research, "research"},
    }};
};
