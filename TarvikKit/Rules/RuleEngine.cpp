#include "TarvikKit/Rules/RuleEngine.hpp"

#include "TarvikKit/Work/Words.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <array>
#include <set>

using namespace std::string_view_literals;

namespace {

constexpr std::array prohibitionMarkers{
    "never"sv, "don't"sv, "do not"sv, "must not"sv, "no "sv, "avoid"sv, "forbidden"sv, "not allowed"sv,
};

// Words that say how, not what: they never make two rules speak of the same thing.
constexpr std::array functionWords{
    "the"sv,  "and"sv,    "for"sv,  "with"sv, "not"sv,     "never"sv,     "don"sv,    "avoid"sv,
    "must"sv, "should"sv, "use"sv,  "all"sv,  "any"sv,     "are"sv,       "was"sv,    "were"sv,
    "this"sv, "that"sv,   "from"sv, "into"sv, "allowed"sv, "forbidden"sv, "always"sv, "only"sv,
};

bool isProhibition(const std::string& lowered)
{
    return std::ranges::any_of(prohibitionMarkers,
                               [&](std::string_view marker) { return lowered.find(marker) != std::string::npos; });
}

} // namespace

std::vector<std::string> TarvikRuleEngine::subjectWords(const std::string& text)
{
    std::set<std::string> result;
    for (std::string& word : tarvik::letterAndDigitRuns(tarvik::text::lowercased(text)))
        if (tarvik::text::graphemeCount(word) >= 3 && std::ranges::find(functionWords, word) == functionWords.end())
            result.insert(std::move(word));
    return {result.begin(), result.end()};
}

std::optional<TarvikRuleConflict> TarvikRuleEngine::conflict(const TarvikRule& standing, const TarvikRule& arriving)
{
    if (isProhibition(tarvik::text::lowercased(standing.text)) ==
        isProhibition(tarvik::text::lowercased(arriving.text)))
        return std::nullopt;
    const std::vector<std::string> first = subjectWords(standing.text);
    const std::vector<std::string> second = subjectWords(arriving.text);
    std::vector<std::string> shared;
    std::ranges::set_intersection(first, second, std::back_inserter(shared));
    if (shared.empty())
        return std::nullopt;
    return TarvikRuleConflict{tarvik::Uuid::random(), standing, arriving, std::move(shared)};
}
