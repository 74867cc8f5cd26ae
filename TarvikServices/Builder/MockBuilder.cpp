/*
 * Waits, then throws or returns a result built from a document. A revision keeps its own name;
 * otherwise a copy of the stored document is named from the brief.
 */
#include "TarvikServices/Builder/MockBuilder.hpp"

#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Text.hpp"

#include <utility>
#include <vector>

namespace {

// The first four words of the brief, split at any white space or line break.
std::string nameFrom(std::string_view brief)
{
    std::vector<std::string> words;
    std::string word;
    for (const std::string_view character : tarvik::text::graphemes(brief)) {
        if (!tarvik::text::holdsWhitespaceOrNewline(character)) {
            word += character;
            continue;
        }
        if (!word.empty())
            words.push_back(std::exchange(word, {}));
        if (words.size() == 4)
            break;
    }
    if (!word.empty() && words.size() < 4)
        words.push_back(word);
    return tarvik::text::joined(words, " ");
}

} // namespace

TarvikAgentBuildResult MockBuilder::build(std::string_view brief, const std::optional<TarvikAppDocument>& revising,
                                          std::stop_token stop) const
{
    // The wait comes before the error check, so a cancelled build reports cancellation even when
    // an error is set.
    if (!tarvik::sleepFor(delay, stop))
        throw TarvikBuildCancelled();
    if (error)
        std::rethrow_exception(error);
    if (revising)
        return TarvikAgentBuildResult::synthesizing(*revising, brief);
    TarvikAppDocument named = document;
    // A blank brief gives no words, and the document keeps its name.
    if (const std::string name = nameFrom(brief); !name.empty())
        named.name = name;
    return TarvikAgentBuildResult::synthesizing(std::move(named), brief);
}
