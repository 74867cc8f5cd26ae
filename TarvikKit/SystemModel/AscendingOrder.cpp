/*
 * Orders UTF-8 texts by their canonically composed form, and falls back to a plain byte comparison
 * when only ASCII is involved.
 */
#include "TarvikKit/SystemModel/AscendingOrder.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <utility>

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// ASCII text is already in composed form, so a pair of such texts can skip normalisation.
bool TarvikAscendingOrder::less(std::string_view a, std::string_view b)
{
    // UTF-8 bytes compare in the order of the code points they encode.
    if (isAscii(a) && isAscii(b))
        return a < b;
    return tarvik::text::nfc(a) < tarvik::text::nfc(b);
}

void TarvikAscendingOrder::sort(std::vector<std::string>& texts)
{
    if (std::all_of(texts.begin(), texts.end(), [](const std::string& text) { return isAscii(text); })) {
        std::stable_sort(texts.begin(), texts.end());
        return;
    }
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(texts.size());
    // std::move is only a cast here: nfc has read the text before the pair's constructor takes its
    // contents. Each key is composed once instead of in every comparison.
    for (std::string& text : texts)
        keyed.emplace_back(tarvik::text::nfc(text), std::move(text));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t index = 0; index < texts.size(); ++index)
        texts[index] = std::move(keyed[index].second);
}
