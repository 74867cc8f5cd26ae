/*
 * Text is lower-cased, then cut into words grapheme by grapheme, so a letter with combining marks
 * is never split.
 */
#include "TarvikKit/Brain/Words.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <utility>

std::vector<std::string> tarvik::letterAndDigitRuns(std::string_view text)
{
    std::vector<std::string> result;
    std::string word;
    for (const std::string_view character : text::graphemes(text)) {
        if (text::isLetter(character) || text::isNumber(character)) {
            word += character;
        } else if (!word.empty()) {
            result.push_back(std::move(word));
            // A moved-from string has unspecified contents, so it is emptied before the next run.
            word.clear();
        }
    }
    // A run reaching the end of the text has no separator to close it.
    if (!word.empty())
        result.push_back(std::move(word));
    return result;
}

std::vector<std::string> TarvikWords::of(std::string_view text)
{
    return tarvik::letterAndDigitRuns(tarvik::text::lowercased(text));
}

std::size_t TarvikWords::count(std::string_view word)
{
    return tarvik::text::graphemeCount(word);
}
