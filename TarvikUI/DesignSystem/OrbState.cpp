#include "TarvikUI/DesignSystem/OrbState.hpp"

namespace {
struct Entry {
    std::string_view raw;
    std::string_view spoken;
};
constexpr std::array<Entry, 12> entries{{
    {"idle", ""},
    {"look", ""},
    {"wave", "ViruviRedaro is ready"},
    {"walk", "ViruviRedaro is moving"},
    {"think", "ViruviRedaro is thinking"},
    {"work", "ViruviRedaro is working"},
    {"celebrate", "Finished"},
    {"sleep", "Nothing is running"},
    {"confused", "ViruviRedaro has a question"},
    {"dizzy", "Something went wrong"},
    {"peek", ""},
    {"deliver", "Ready to look at"},
}};
} // namespace

std::string_view TarvikOrbStates::rawValue(TarvikOrbState state) { return entries[static_cast<std::size_t>(state)].raw; }
std::string_view TarvikOrbStates::spoken(TarvikOrbState state) { return entries[static_cast<std::size_t>(state)].spoken; }

std::optional<TarvikOrbState> TarvikOrbStates::fromRawValue(std::string_view rawValue) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].raw == rawValue) return allCases[i];
    return std::nullopt;
}
