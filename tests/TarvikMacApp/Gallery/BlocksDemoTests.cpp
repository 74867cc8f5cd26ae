/*
 * Tests the sample dialog blocks and the two functions that record a person's reply to them. Each
 * function takes a list and a block id and returns a list, so the test feeds one result into the
 * next call. The first list is left alone and still supplies ids and positions.
 */
#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikMacApp/Gallery/BlocksDemo.hpp"
#include "TarvikMacApp/Launch/LaunchModes.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <gtest/gtest.h>

namespace blocks_demo_tests {

using Block = TarvikDialogBlock;

TEST(BlocksDemo, HoldsEveryKindOfBlockAndKeepsOnlyTheFirstAnswerAndTheConfirmation)
{
    ASSERT_TRUE(tarvik::gallerySwitch("-demoBlocks"));
    EXPECT_NE(tarvik::launchUsage().find("-demoBlocks"), std::string::npos);

    const auto blocks = TarvikBlocksDemo::sampleBlocks();
    // One flag for each alternative of the block variant. A new alternative without a sample block
    // leaves its flag false, and the count below falls short.
    std::vector<bool> kinds(std::variant_size_v<Block::Case>, false);
    for (const auto& block : blocks)
        kinds[block.value.index()] = true;
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), true), static_cast<long>(kinds.size()));

    const auto questions = std::find_if(blocks.begin(), blocks.end(),
                                        [](const Block& b) { return b.as<Block::AgentQuestions>(); });
    const auto plan = std::find_if(blocks.begin(), blocks.end(),
                                   [](const Block& b) { return b.as<Block::AgentWorkPlan>(); });
    ASSERT_NE(questions, blocks.end());
    ASSERT_NE(plan, blocks.end());
    const TarvikAgentQuestion first = questions->as<Block::AgentQuestions>()->questions.front();
    // Option 1 is picked, then option 0 for the same question, then option 0 under a random block
    // id that no block has. The record must still read 1.
    auto next = TarvikBlocksDemo::answered(blocks, questions->id(), first, 1);
    next = TarvikBlocksDemo::answered(next, questions->id(), first, 0);
    next = TarvikBlocksDemo::answered(next, tarvik::Uuid::random(), first, 0);
    const auto* kept = next[static_cast<std::size_t>(questions - blocks.begin())].as<Block::AgentQuestions>();
    EXPECT_EQ(kept->answered, (std::map<tarvik::Uuid, std::int64_t>{{first.id, 1}})) << "the first pick stays";

    next = TarvikBlocksDemo::confirmed(next, plan->id());
    EXPECT_TRUE(next[static_cast<std::size_t>(plan - blocks.begin())].as<Block::AgentWorkPlan>()->confirmed);
}

} // namespace blocks_demo_tests
