/*
 * Lowercases text before splitting it into letter and digit runs, and measures a word in graphemes
 * rather than bytes.
 */
#include "TarvikKit/SystemModel/Words.hpp"

#include "TarvikKit/Work/Words.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <utility>

std::vector<std::string> TarvikWords::of(std::string_view text)
{
    return tarvik::letterAndDigitRuns(tarvik::text::lowercased(text));
}

std::size_t TarvikWords::count(std::string_view word)
{
    return tarvik::text::graphemeCount(word);
}
