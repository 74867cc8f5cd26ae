/*
 * Splits text into words by walking it one grapheme at a time, so a letter and its combining marks
 * stay together. "Ship v2, now" gives "Ship", "v2" and "now".
 */
#include "TarvikKit/Work/Words.hpp"

#include "TarvikPlatform/Text.hpp"

std::vector<std::string> tarvik::letterAndDigitRuns(std::string_view text)
{
    std::vector<std::string> result;
    std::string word;
    for (const std::string_view character : text::graphemes(text)) {
        if (text::isLetter(character) || text::isNumber(character)) {
            word += character;
        } else if (!word.empty()) {
            // The test for an empty word keeps neighbouring separators from producing empty
            // entries.
            result.push_back(std::move(word));
            word.clear();
        }
    }
    // Text that ends in a letter or digit has no separator to close its last run.
    if (!word.empty())
        result.push_back(std::move(word));
    return result;
}
