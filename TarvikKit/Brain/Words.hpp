#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The runs of letters and digits in the text, in order, as written; everything else separates them.
std::vector<std::string> letterAndDigitRuns(std::string_view text);

} // namespace tarvik

// The word-level pieces the checks of a brain share.
namespace TarvikWords {

// The lower-cased text cut at every character that is neither a letter nor a number, whole
// characters each; empty pieces are dropped.
std::vector<std::string> of(std::string_view text);

inline bool contains(std::string_view text, std::string_view piece)
{
    return text.find(piece) != std::string_view::npos;
}

// The number of characters of a word, as the person counts them.
std::size_t count(std::string_view word);

} // namespace TarvikWords
