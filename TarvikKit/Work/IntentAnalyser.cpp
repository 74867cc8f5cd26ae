/*
 * Estimates the size of a request by looking for phrasebook words in it, keeping the words found
 * as evidence. Domains are collected first; then structural words, single-edit words and finally
 * the number of domains decide the scale, and the first rule that applies wins. Scales are stored
 * as their raw numbers.
 */
#include "TarvikKit/Work/IntentAnalyser.hpp"

#include "TarvikKit/Work/Phrasebook.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <limits>

namespace {

// The first word of the list, in list order, that the text holds anywhere, even inside a longer word.
std::optional<std::string_view> firstFound(const std::string& text, TarvikPhrasebook::Words words)
{
    // The order of the list decides, not the position in the text, so earlier words take
    // precedence as evidence.
    for (const std::string_view word : words)
        if (text.find(word) != std::string::npos)
            return word;
    return std::nullopt;
}

// Longer requests are rarely one small edit, whatever word they use.
constexpr std::size_t longestSingleEdit = 89;

} // namespace

TarvikReading TarvikIntentAnalyser::read(std::string_view request)
{
    // Matching is exact after this, so a phrasebook word containing a capital letter would not be
    // found.
    const std::string text = tarvik::text::lowercased(request);
    TarvikReading reading;
    // An entry adds its domain at most once, however many of its words occur.
    for (const TarvikPhrasebook::DomainWords& entry : TarvikPhrasebook::domainWords)
        if (const auto word = firstFound(text, entry.words)) {
            reading.evidence.emplace_back(*word);
            reading.domains.emplace_back(entry.domain);
        }
    const bool research = firstFound(text, TarvikPhrasebook::researchWords).has_value();
    // Checked before the single-edit words, so a short request that holds both kinds is large.
    if (const auto word = firstFound(text, TarvikPhrasebook::structuralWords)) {
        reading.evidence.emplace_back(*word);
        reading.needsResearch = research;
        reading.scale = TarvikScale::large;
        return reading;
    }
    // Length is counted in graphemes, not bytes, so accented letters do not shorten the allowance.
    // 89 still qualifies, 90 does not.
    if (tarvik::text::graphemeCount(text) <= longestSingleEdit)
        if (const auto word = firstFound(text, TarvikPhrasebook::singleEditWords)) {
            reading.evidence.emplace_back(*word);
            reading.scale = TarvikScale::single;
            return reading;
        }
    if (research) {
        reading.needsResearch = true;
        reading.evidence.emplace_back("research");
    }
    // Two matched domains make the request involved; one or none leaves it simple.
    reading.scale = reading.domains.size() >= 2 ? TarvikScale::involved : TarvikScale::simple;
    return reading;
}

namespace tarvik::json {

Value Coding<TarvikScale>::encode(const TarvikScale& value)
{
    return rawValue(value);
}

TarvikScale Coding<TarvikScale>::decode(const Value& value, const Path& path)
{
    // The full 64-bit range is accepted here so that a number that is no scale reaches the error
    // below, which names the value.
    const auto raw = decodeSignedInteger(value, path, std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max());
    if (const auto scale = scaleFromRawValue(raw))
        return *scale;
    throwCorrupted(path, "scale 0 to 3", "Cannot read a scale from " + std::to_string(raw) + ".");
}

} // namespace tarvik::json
