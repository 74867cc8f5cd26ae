#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace TarvikMacSelfTest {

// Consecutive pieces of `items` of `size` each, in order; the last piece holds what is left.
template <class T>
std::vector<std::vector<T>> chunked(const std::vector<T>& items, std::size_t size)
{
    std::vector<std::vector<T>> pieces;
    if (size == 0)
        return pieces;
    for (std::size_t start = 0; start < items.size(); start += size)
        pieces.emplace_back(items.begin() + std::ptrdiff_t(start),
                            items.begin() + std::ptrdiff_t(std::min(items.size(), start + size)));
    return pieces;
}

} // namespace TarvikMacSelfTest
