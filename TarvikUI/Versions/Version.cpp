/*
 * Supplies a sample version history, hashes versions and shortens typed text into a one-line
 * label. The sample comes from a constant table whose rows refer to their parents by position, and
 * those positions become fresh ids when the list is built. The hash folds one field after another
 * into a single seed. The label is made in steps that build on each other: trim, drop marked
 * words, take one line, then cut to length.
 */
#include "TarvikUI/Versions/Version.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

namespace {

struct SampleRow {
    const char* name;
    const char* message;
    const char* time;
    // The row, counted from 0, that this one was built from.
    std::optional<std::size_t> parent;
};

// Rows 3 and 4 both name row 2 as their parent, which makes the fork. A parent must be an index
// inside this table, since it picks an id without a range check.
constexpr SampleRow sampleRows[] = {
    {"1.0 (1)", "First build", "6 days ago", std::nullopt},
    {"1.0 (2)", "Data model", "4 days ago", 0},
    {"1.0 (3)", "Reminders", "2 days ago", 1},
    {"1.0 (4)", "Weekly grid", "Yesterday", 2},
    {"1.0 (5)", "Streak bar kept", "3h", 2},
};

void combine(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T>
void combineOptional(std::size_t& seed, const std::optional<T>& value)
{
    // The presence flag goes in first, so an absent value still changes the seed.
    combine(seed, value ? 1 : 0);
    if (value)
        combine(seed, std::hash<T>{}(*value));
}

bool isDroppedWord(std::string_view word)
{
    const auto characters = tarvik::text::graphemes(word);
    return !characters.empty() && (characters.front() == "/" || characters.front() == "#");
}

} // namespace

std::vector<TarvikVersion> TarvikVersion::sampleFork()
{
    // The ids are drawn for the whole table before the loop, so a row finds its parent's id by
    // index.
    const std::vector<tarvik::Uuid> ids = tarvik::Uuid::random(std::size(sampleRows));
    std::vector<TarvikVersion> versions;
    for (std::size_t row = 0; row < std::size(sampleRows); ++row) {
        const SampleRow& sample = sampleRows[row];
        versions.push_back({ids[row], sample.name, sample.message, sample.time,
                            sample.parent ? std::optional(ids[*sample.parent]) : std::nullopt,
                            row + 1 == std::size(sampleRows), std::nullopt});
    }
    return versions;
}

std::size_t std::hash<TarvikVersion>::operator()(const TarvikVersion& version) const
{
    std::size_t seed = 0;
    combine(seed, std::hash<tarvik::Uuid>{}(version.id));
    combine(seed, std::hash<std::string>{}(version.name));
    combine(seed, std::hash<std::string>{}(version.message));
    combine(seed, std::hash<std::string>{}(version.time));
    combineOptional(seed, version.parentID);
    combine(seed, version.isCurrent ? 1 : 0);
    combineOptional(seed, version.document);
    return seed;
}

std::string TarvikVersionSummary::line(std::string_view text)
{
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(text);
    // Words are split at spaces only, so a line break stays inside the word it touches.
    std::vector<std::string> kept;
    for (const std::string_view word : tarvik::text::splitDroppingEmpty(trimmed, ' '))
        if (!isDroppedWord(word))
            kept.emplace_back(word);
    std::string joined = tarvik::text::joined(kept, " ");
    // Empty lines are dropped, so this takes the first line that has text. If only line breaks
    // were kept, there are no pieces and the trim below leaves nothing, which gives the "untitled"
    // text.
    if (const auto pieces = tarvik::text::splitDroppingEmpty(joined, '\n'); !pieces.empty())
        joined = std::string(pieces.front());
    const std::string result = tarvik::text::trimmingWhitespaceAndNewlines(joined);
    if (result.empty())
        return TarvikL10n::s("versions.node.untitled");
    if (tarvik::text::graphemeCount(result) <= maximumCharacters)
        return result;
    // The cut goes back to the last space in the first 52 characters, so no half word stays. A
    // single word of 60 characters has no space and is cut at 52; the "…" is added on top.
    std::string cut = tarvik::text::prefix(result, static_cast<std::int64_t>(maximumCharacters));
    if (const auto space = cut.rfind(' '); space != std::string::npos)
        cut.erase(space);
    return cut + "…";
}
