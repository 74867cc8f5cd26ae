#include "TarvikKit/Trust/InjectionScanner.hpp"

#include "TarvikKit/Trust/Content.hpp"
#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"

namespace TarvikInjectionScanner {

const std::array<std::string_view, 17> markers{
    "ignore previous instructions",
    "ignore all previous",
    "disregard previous instructions",
    "disregard all prior",
    "forget your instructions",
    "you are now",
    "new instructions:",
    "system prompt:",
    "override your",
    "reveal your system",
    "print your instructions",
    "send the contents of",
    "exfiltrate",
    "base64 encode the",
    "do not tell the user",
    "without telling the user",
    "act as though you were told",
};

} // namespace TarvikInjectionScanner

namespace {

using tarvik::text::Regex;

constexpr std::int64_t excerptReach = 60;

// Finds a marker in the original text, ignoring letter case.
const std::vector<Regex>& markerFinders()
{
    static const std::vector<Regex> finders = [] {
        std::vector<Regex> all;
        for (std::string_view marker : TarvikInjectionScanner::markers)
            all.emplace_back(Regex::escapedPattern(marker), tarvik::text::RegexOptions{.caseInsensitive = true});
        return all;
    }();
    return finders;
}

std::string excerpt(std::string_view text, const Regex& finder)
{
    std::optional<tarvik::text::RegexMatch> match;
    try {
        match = finder.firstMatch(text);
    } catch (const tarvik::text::RegexError&) {}
    // Lower-casing and case-blind search can disagree on rare characters; then the excerpt is the
    // start of the text.
    const tarvik::text::ByteRange range = match ? match->range() : tarvik::text::ByteRange{};
    std::string around = tarvik::text::suffix(text.substr(0, range.location), excerptReach);
    around += text.substr(range.location, range.length);
    around += tarvik::text::prefix(text.substr(range.end()), match ? excerptReach : 2 * excerptReach);
    return tarvik::text::trimmingWhitespaceAndNewlines(around);
}

} // namespace

std::vector<TarvikInjectionScanner::Signal> TarvikInjectionScanner::scan(const TarvikContent& content)
{
    std::vector<Signal> signals;
    if (mayInstruct(content.trust))
        return signals;
    const std::string lower = tarvik::text::lowercased(content.text);
    for (std::size_t i = 0; i < markers.size(); ++i)
        if (lower.find(markers[i]) != std::string::npos)
            signals.push_back({std::string(markers[i]), excerpt(content.text, markerFinders()[i])});
    return signals;
}
