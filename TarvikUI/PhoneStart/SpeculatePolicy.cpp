/*
 * Holds the state that paces speculative requests while dictation is still going on. A driver asks
 * shouldArm and reports a request with didArm; it asks shouldQueueRefine and stores a newer text
 * with queueRefine, then calls didFinishInFlight to free the slot and collect that text. The
 * questions change nothing, so the answers are only as current as these reports.
 */
#include "TarvikUI/PhoneStart/SpeculatePolicy.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <climits>
#include <utility>

namespace text = tarvik::text;

bool TarvikSpeculatePolicy::shouldArm(std::string_view transcript, double speechDuration) const
{
    if (inFlight || pendingRefine)
        return false;
    // Exactly 2.0 seconds passes; 1.9 does not.
    if (speechDuration < TarvikSpeculate::armAfter)
        return false;
    if (text::whitespaceSeparatedCount(transcript, TarvikSpeculate::minWords) < TarvikSpeculate::minWords)
        return false;
    return !text::canonicallyEqual(text::trimmedOfWhitespaceAndNewlines(transcript), lastArmedText);
}

bool TarvikSpeculatePolicy::shouldQueueRefine(std::string_view transcript) const
{
    // Looks at the text alone, so whether a request is under way is for the caller to know.
    const std::string_view trimmed = text::trimmedOfWhitespaceAndNewlines(transcript);
    if (trimmed.empty() || text::canonicallyEqual(trimmed, lastArmedText))
        return false;
    // Counted apart, so a transcript shorter than the armed text never wraps around.
    const auto grown = static_cast<long long>(text::whitespaceSeparatedCount(trimmed)) -
                       static_cast<long long>(text::whitespaceSeparatedCount(lastArmedText));
    // With four words armed, six words give 2 and are refused, while seven give 3 and pass. A
    // shorter transcript gives a negative number and is refused too.
    return grown >= TarvikSpeculate::refineMinExtraWords;
}

void TarvikSpeculatePolicy::didArm(std::string_view armed)
{
    lastArmedText = std::string(text::trimmedOfWhitespaceAndNewlines(armed));
    inFlight = true;
    pendingRefine.reset();
}

void TarvikSpeculatePolicy::queueRefine(std::string_view refinement)
{
    pendingRefine = std::string(text::trimmedOfWhitespaceAndNewlines(refinement));
}

std::optional<std::string> TarvikSpeculatePolicy::didFinishInFlight()
{
    inFlight = false;
    // The exchange empties the queue as it hands the text over, which lets shouldArm pass again.
    // The returned text counts as armed only once the driver reports it through didArm.
    return std::exchange(pendingRefine, std::nullopt);
}

void TarvikSpeculatePolicy::cancel()
{
    *this = TarvikSpeculatePolicy();
}

int TarvikSpeculatePolicy::wordCount(std::string_view words)
{
    // Capped before the cast, so a huge count becomes INT_MAX instead of a negative number.
    return static_cast<int>(std::min<std::size_t>(text::whitespaceSeparatedCount(words), INT_MAX));
}

bool operator==(const TarvikSpeculatePolicy& a, const TarvikSpeculatePolicy& b)
{
    if (a.inFlight != b.inFlight || a.pendingRefine.has_value() != b.pendingRefine.has_value())
        return false;
    // Both sides are known to agree on having a value here, so testing one is enough to read both.
    if (a.pendingRefine && !text::canonicallyEqual(*a.pendingRefine, *b.pendingRefine))
        return false;
    return text::canonicallyEqual(a.lastArmedText, b.lastArmedText);
}
