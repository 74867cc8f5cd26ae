/*
 * Turns a mode into its raw name and back, and builds from that name the keys of its localised
 * title and detail.
 */
#include "TarvikUI/Composer/Mode.hpp"

#include "TarvikUI/DesignSystem/L10n.hpp"

namespace {
// Indexed by the enum's number, so the order must follow its cases: build is 1 and gives "build".
constexpr std::array<std::string_view, 3> rawValues{"plan", "build", "thinking"};
}

std::string_view TarvikModes::rawValue(TarvikMode mode) { return rawValues[static_cast<std::size_t>(mode)]; }

std::optional<TarvikMode> TarvikModes::fromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < rawValues.size(); ++i)
        if (rawValues[i] == raw) return allCases[i];
    return std::nullopt;
}

std::string TarvikModes::localizedName(TarvikMode mode) {
    return TarvikL10n::s("context." + std::string(rawValue(mode)));
}

std::string TarvikModes::localizedDetail(TarvikMode mode) {
    return TarvikL10n::s("context." + std::string(rawValue(mode)) + ".detail");
}
