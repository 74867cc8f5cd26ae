/*
 * Ends replies through both forms of finish, one taking a complete reply and one an error text,
 * and checks that only a complete reply by an agent published to the store adds to its run count.
 */
#include "ModelTesting.hpp"

namespace {

TEST_F(MacModelTest, OnlyARepliesThatCameBackWholeCountAsRunsOfAListedAgent)
{
    auto model = makeModel();
    TarvikAgentDefinition scout;
    scout.id = "scout";
    scout.name = "Scout";
    model->store().publish(scout, false);
    const auto chat = tarvik::Uuid::random();

    model->finish(TarvikMacReply{"Here it is.", 10, 20, std::nullopt}, "scout", chat, "Claude Haiku 4.5");
    model->finish(TarvikMacReply{"Done.", 10, 20, std::nullopt}, "luna", chat, "Claude Haiku 4.5");
    EXPECT_EQ(model->store().runs().at("scout"), 1);
    EXPECT_FALSE(model->store().runs().contains("luna")) << "an agent the store does not list is not counted";

    // Gives the error form a half-written scout reply to end; the count stays at 1.
    model->live = TarvikMacModel::Live{tarvik::Uuid::random(), chat, "scout", "Half a", std::nullopt, nullptr};
    model->finish(std::string("The model answered with nothing."));
    EXPECT_EQ(model->store().runs().at("scout"), 1) << "a failed reply is no completed run";
}

} // namespace
