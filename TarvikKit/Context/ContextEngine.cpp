/*
 * Sets the token budget for an agent's context and fills it. `assemble` ranks the candidates,
 * passes each through the content gate, sizes the reviewed text and then puts the item with the
 * included or the omitted ones. It works on copies, so the caller's items stay as they were.
 */
#include "TarvikKit/Context/ContextEngine.hpp"

#include "TarvikKit/Context/ContextItem.hpp"
#include "TarvikKit/Trust/ContentGate.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

namespace TarvikContextEngine {

std::int64_t budget(std::int64_t forWindow, std::int64_t reserving)
{
    // For a window of 200,000 with 8,000 reserved, the share is 120,000 and the result 112,000; a
    // window of 1,500 with nothing reserved gives 900, raised to 1,000.
    const auto share = static_cast<std::int64_t>(static_cast<double>(forWindow) * 0.6);
    std::int64_t left = 0;
    // Out-of-range arguments saturate rather than overflow.
    if (__builtin_sub_overflow(share, reserving, &left))
        left = reserving < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return std::max<std::int64_t>(left, 1000);
}

TarvikContextPackage assemble(const std::vector<TarvikContextItem>& items, std::int64_t budget)
{
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A source file at relevance 0.9 scores 24 and passes a memory at 0.3 with 23. Equal scores
    // keep the caller's order, as the sort is stable.
    auto score = [&](std::size_t i) { return TarvikContextItem::weight(items[i].kind()) + 10 * items[i].relevance; };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return score(a) > score(b); });

    TarvikContextPackage package;
    package.budget = budget;
    // An item that is too big does not end the loop: with a budget of 100 and sizes 60, 50 and 30,
    // the first and third are included.
    for (auto index : order) {
        auto review = TarvikContentGate::review(items[index].content);
        package.suspicious.insert(package.suspicious.end(), review.injection.begin(), review.injection.end());
        package.redacted.insert(package.redacted.end(), review.secrets.begin(), review.secrets.end());

        auto copy = items[index];
        copy.content = std::move(review.content);
        // Sized again, since the review may have changed the text the old estimate was made for.
        copy.estimatedTokens = TarvikContextItem::estimate(copy.content.text);
        // Written as a comparison with what is left, so that a huge estimate cannot overflow.
        if (copy.estimatedTokens <= budget - package.usedTokens) {
            package.usedTokens += copy.estimatedTokens;
            package.items.push_back(std::move(copy));
        } else {
            package.omitted.push_back(std::move(copy));
        }
    }
    return package;
}

} // namespace TarvikContextEngine
