/*
 * Converts an attribute to its lower-case name and back by position, so rawValues must keep the
 * enumeration's order; an unknown or differently cased name gives nothing.
 */
#include "TarvikUI/DesignSystem/OrbAgentLook.hpp"

namespace {
constexpr std::array<std::string_view, 7> rawValues{"moon", "schema", "spark", "lens", "eye", "shield", "flag"};
}

std::string_view TarvikOrbAgentLook::rawValue(Attribute attribute) {
    return rawValues[static_cast<std::size_t>(attribute)];
}

std::optional<TarvikOrbAgentLook::Attribute> TarvikOrbAgentLook::attribute(std::string_view rawValue) {
    for (std::size_t i = 0; i < rawValues.size(); ++i)
        if (rawValues[i] == rawValue) return allAttributes[i];
    return std::nullopt;
}
