/*
 * Checks the dialog block variant and the message action enum as plain values, without drawing
 * anything. One block of each case is built with a known identity, then read back through the
 * common accessor, the variant index and the typed cast.
 */
#include "TarvikUI/Dialog/DialogBlock.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tarvik::testing {

TEST(TarvikDialogBlock, EveryCaseReportsTheIdentityItWasBuiltWith)
{
    // One identity per case, used by position, so the blocks below must be listed in the variant's
    // own order.
    const auto ids = Uuid::random(15);
    const TarvikToolArtifact artifact{Uuid::random(), TarvikTool{}, "Notes", TarvikToolArtifact::Markdown{"# Notes"},
                                      "notes.md"};
    const TarvikBuildStep step{Uuid::random(), "Draw the screens", TarvikBuildStep::Running{}};
    const std::vector<TarvikDialogBlock> blocks{
        TarvikDialogBlock::UserText{ids[0], "hi"},
        TarvikDialogBlock::AgentText{ids[1], "hello"},
        TarvikDialogBlock::AgentNote{ids[2], "*note*"},
        TarvikDialogBlock::AgentThought{ids[3], "thinking", 3, TarvikAgentActivity{}},
        TarvikDialogBlock::AgentPlan{ids[4], {step}, true},
        TarvikDialogBlock::AgentWorkPlan{ids[5], {"one"}, false},
        TarvikDialogBlock::AgentQuestions{ids[6], {TarvikAgentQuestion{Uuid::random(), "Which?", {"a", "b"}}}},
        TarvikDialogBlock::AgentMade{ids[7], "Home screen", true},
        TarvikDialogBlock::BuildSteps{ids[8], {step}, false, "Built"},
        TarvikDialogBlock::PreviewCard{ids[9], "iPhone", true},
        TarvikDialogBlock::AgentOutputActions{ids[10]},
        TarvikDialogBlock::Code{ids[11], "let x = 1"},
        TarvikDialogBlock::Error{ids[12], "failed"},
        TarvikDialogBlock::ToolRunning{ids[13], TarvikTool{}, false},
        TarvikDialogBlock::ToolArtifact{ids[14], artifact},
    };
    // Adding a case to the variant fails here until the list above covers it; stopping here also
    // keeps the loop from relying on a mismatched list.
    ASSERT_EQ(blocks.size(), std::variant_size_v<TarvikDialogBlock::Case>);
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        EXPECT_EQ(blocks[index].id(), ids[index]) << index;
        EXPECT_EQ(blocks[index].value.index(), index) << "cases keep their declared order";
    }
    // The block has its own identity, apart from that of the artifact it carries.
    EXPECT_NE(blocks.back().id(), artifact.id);
    EXPECT_EQ(blocks.back().as<TarvikDialogBlock::ToolArtifact>()->artifact, artifact);
    // Asking for a case the block does not hold gives a null pointer, so callers can test the
    // result.
    EXPECT_EQ(blocks.front().as<TarvikDialogBlock::Code>(), nullptr);
}

TEST(TarvikDialogBlock, MessageActionsCompareAndHashByCase)
{
    EXPECT_EQ(TarvikAgentMessageAction::like, TarvikAgentMessageAction::like);
    EXPECT_NE(TarvikAgentMessageAction::like, TarvikAgentMessageAction::dislike);
    const std::hash<TarvikAgentMessageAction> hash;
    EXPECT_EQ(hash(TarvikAgentMessageAction::copy), hash(TarvikAgentMessageAction::copy));
    // Six entries go in, but like appears twice, so five remain.
    const std::unordered_set<TarvikAgentMessageAction> all{
        TarvikAgentMessageAction::copy,    TarvikAgentMessageAction::share,      TarvikAgentMessageAction::like,
        TarvikAgentMessageAction::dislike, TarvikAgentMessageAction::regenerate, TarvikAgentMessageAction::like};
    EXPECT_EQ(all.size(), 5U);
}

} // namespace tarvik::testing
