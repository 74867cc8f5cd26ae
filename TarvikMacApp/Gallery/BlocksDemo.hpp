#pragma once

#include "TarvikUI/Dialog/DialogBlock.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

// The gallery page of conversation blocks: one sample conversation holding every kind of block in
// its states, on the conversation screen. Its owner keeps answers and confirmations, so the cards
// change as a person would see them, and prints one line per callback.
struct TarvikBlocksDemo {
    // Where the page's callback lines go; standard output in the application.
    using Print = std::function<void(const std::string& line)>;

    static tarvik::views::View make(Print print);

    // The sample conversation, each block under a new id.
    static std::vector<TarvikDialogBlock> sampleBlocks();
    // The blocks after the person picked `option` for `question` in block `block`: only the first
    // pick of each question counts.
    static std::vector<TarvikDialogBlock> answered(const std::vector<TarvikDialogBlock>& blocks,
                                                   const tarvik::Uuid& block, const TarvikAgentQuestion& question,
                                                   std::int64_t option);
    // The blocks after the work plan of block `block` was confirmed.
    static std::vector<TarvikDialogBlock> confirmed(const std::vector<TarvikDialogBlock>& blocks,
                                                    const tarvik::Uuid& block);
};
