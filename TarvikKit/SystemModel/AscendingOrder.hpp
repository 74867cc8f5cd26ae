#pragma once

#include <string>
#include <string_view>
#include <vector>

// Ascending text order of the brain's views: texts compared code point by code point after
// canonical composition, so that an id typed with a combining accent sorts beside its composed
// twin. ASCII texts compare as their bytes.
namespace TarvikAscendingOrder {

bool less(std::string_view a, std::string_view b);
// Stable: texts equal in this order keep their relative order.
void sort(std::vector<std::string>& texts);
// The texts of any container, sorted.
template <class Range>
std::vector<std::string> sorted(const Range& texts)
{
    std::vector<std::string> result(texts.begin(), texts.end());
    sort(result);
    return result;
}

} // namespace TarvikAscendingOrder
