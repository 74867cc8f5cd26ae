/*
 * Sorts a typed message into a live intent by matching it against phrase lists. The checks run
 * from the narrowest to the broadest and the first match decides, so their order is part of the
 * result. Commands must be the whole message, while the later lists match anywhere in it.
 */
#include "TarvikKit/LiveIntents/IntentReader.hpp"

#include "TarvikKit/Work/Phrasebook.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace {

using Words = TarvikPhrasebook::Words;

bool equalsOneOf(std::string_view text, Words words)
{
    return std::find(words.begin(), words.end(), text) != words.end();
}

// Plain substring search, so that a word also matches inside a longer one ("too" in "tools").
bool containsOneOf(std::string_view text, Words words)
{
    return std::any_of(words.begin(), words.end(),
                       [text](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

// Trims the edges only: "stop!!" gives "stop", but "stop?" keeps its mark. The result is a view,
// so the text passed in must outlive it.
std::string_view strippedOfPunctuation(std::string_view text)
{
    constexpr std::string_view edge = " .!,";
    const auto first = text.find_first_not_of(edge);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(edge) - first + 1);
}

} // namespace

namespace TarvikIntentReader {

TarvikLiveIntent read(std::string_view message, bool working)
{
    auto trimmed = tarvik::text::trimmingWhitespaceAndNewlines(message);
    if (trimmed.empty())
        return TarvikLiveIntent::question("");
    // Matching uses this lowered copy; the intents carry the trimmed text in its original case.
    const auto lowered = tarvik::text::lowercased(trimmed);
    const auto stripped = strippedOfPunctuation(lowered);

    if (equalsOneOf(stripped, TarvikPhrasebook::cancelWords))
        return TarvikLiveIntent::cancel();
    if (equalsOneOf(stripped, TarvikPhrasebook::stopWords))
        return TarvikLiveIntent::interrupt();
    if (equalsOneOf(stripped, TarvikPhrasebook::resumeWords))
        return TarvikLiveIntent::resume();
    const bool asksForMore = containsOneOf(lowered, TarvikPhrasebook::additiveWords);
    // A question that also asks for more falls through, so it can still become work.
    if (lowered.ends_with('?') && !asksForMore)
        return TarvikLiveIntent::question(std::move(trimmed));
    if (containsOneOf(lowered, TarvikPhrasebook::contradictoryWords))
        return TarvikLiveIntent::override(std::move(trimmed));
    // Past this point work is running, so adjusting words have something to modify; when idle they
    // just start new work.
    if (asksForMore || !working)
        return TarvikLiveIntent::newWork(std::move(trimmed));
    if (containsOneOf(lowered, TarvikPhrasebook::adjustingWords))
        return TarvikLiveIntent::modify(std::move(trimmed));
    return TarvikLiveIntent::newWork(std::move(trimmed));
}

} // namespace TarvikIntentReader
