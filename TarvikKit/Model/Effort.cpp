#include "TarvikKit/Model/Effort.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace tarvik::wire {

namespace {

constexpr Effort effortMiddle{8192, "medium"};

// The labels the application sends ("low" to "max"), and the older names of the same levels.
constexpr std::array<std::pair<std::string_view, Effort>, 8> effortTable{{
    {"low", {2048, "low"}},
    {"fast", {2048, "low"}},
    {"medium", effortMiddle},
    {"high", {16384, "high"}},
    {"maximum", {16384, "high"}},
    {"xhigh", {24576, "high"}},
    {"max", {32000, "high"}},
    {"ultra", {32000, "high"}},
}};

} // namespace

Effort effortOf(std::string_view label)
{
    const std::string lowered = text::lowercased(label);
    const auto found = std::ranges::find(effortTable, std::string_view(lowered),
                                         &std::pair<std::string_view, Effort>::first);
    return found == effortTable.end() ? effortMiddle : found->second;
}

} // namespace tarvik::wire
