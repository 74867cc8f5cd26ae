#include "TarvikKit/SystemModel/Words.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <utility>

std::vector<std::string> TarvikWords::of(std::string_view text)
{
    const std::string lower = tarvik::text::lowercased(text);
    std::vector<std::string> found;
    std::string current;
    for (const std::string_view character : tarvik::text::graphemes(lower)) {
        if (tarvik::text::isLetter(character) || tarvik::text::isNumber(character)) {
            current += character;
        } else if (!current.empty()) {
            found.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty())
        found.push_back(std::move(current));
    return found;
}

std::size_t TarvikWords::count(std::string_view word)
{
    return tarvik::text::graphemeCount(word);
}

bool TarvikWords::less(std::string_view left, std::string_view right)
{
    // Bytes of UTF-8 compare in the order of the scalar values they encode.
    return tarvik::text::nfc(left) < tarvik::text::nfc(right);
}

void TarvikWords::sort(std::vector<std::string>& texts)
{
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(texts.size());
    for (std::string& text : texts)
        keyed.emplace_back(tarvik::text::nfc(text), std::move(text));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    texts.clear();
    for (auto& [key, text] : keyed)
        texts.push_back(std::move(text));
}
