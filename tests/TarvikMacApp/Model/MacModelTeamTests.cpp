#include "ModelTesting.hpp"

#include "TarvikMacApp/Library/Fixtures.hpp"

namespace {

TarvikAgentDefinition macTeamAgent(std::string id, std::string name)
{
    TarvikAgentDefinition agent;
    agent.id = std::move(id);
    agent.origin = TarvikAgentOrigin::user;
    agent.name = std::move(name);
    return agent;
}

bool macTeamLists(const std::vector<std::string>& ids, std::string_view id)
{
    return std::ranges::find(ids, id) != ids.end();
}

} // namespace

TEST_F(MacModelTest, HiredAgentsListCatalogueAgentsInCatalogueOrderThenThePersonsOwnInHiringOrder)
{
    const auto model = makeModel();
    model->library.mutate([](TarvikMacLibrary& library) { library.settings.hiredAgents.clear(); });
    ASSERT_TRUE(model->customAgentStore.save(macTeamAgent("my-tutor", "Tutor")));
    ASSERT_TRUE(model->customAgentStore.save(macTeamAgent("my-coach", "Coach")));

    for (const auto* agent : {"my-coach", "forge", "orb", "from-a-link", "luna", "my-tutor", "forge"})
        model->hire(agent);

    EXPECT_EQ(model->library->settings.hiredAgents,
              (std::vector<std::string>{"my-coach", "forge", "from-a-link", "luna", "my-tutor"}));
    EXPECT_EQ(model->hiredTeam(), (std::vector<std::string>{"luna", "forge", "my-coach", "my-tutor"}));
    model->flushLibrary();
    EXPECT_EQ(TarvikMacLibraryStore::load(model->libraryURL.peek()).settings.hiredAgents,
              model->library->settings.hiredAgents);

    model->fire("forge");
    model->fire("nobody");
    EXPECT_EQ(model->hiredTeam(), (std::vector<std::string>{"luna", "my-coach", "my-tutor"}));
}

TEST_F(MacModelTest, AnOwnAgentThatIsGoneLeavesTheListButStaysHired)
{
    const auto model = makeModel();
    ASSERT_TRUE(model->customAgentStore.save(macTeamAgent("my-tutor", "Tutor")));
    model->hire("my-tutor");
    ASSERT_TRUE(macTeamLists(model->hiredTeam(), "my-tutor"));

    // Another account's store holds no such agent.
    signIn(*model, "bob@example.org");
    model->customAgentStore.use("bob@example.org");

    EXPECT_FALSE(macTeamLists(model->hiredTeam(), "my-tutor"));
    EXPECT_TRUE(macTeamLists(model->library->settings.hiredAgents, "my-tutor"));
}

TEST_F(MacModelTest, ASharedAgentIsKeptOnceAndDescribedLikeAnyOther)
{
    const auto model = makeModel();
    model->receive(macTeamAgent("shared-scout", "Scout"));
    model->receive(macTeamAgent("shared-scout", "Impostor"));

    ASSERT_EQ(model->shared->size(), 1U);
    EXPECT_EQ(model->shared->front().name, "Scout");
    EXPECT_EQ(TarvikOrbCopy::name("shared-scout"), "Scout");
    EXPECT_FALSE(macTeamLists(model->library->settings.hiredAgents, "shared-scout")) << "receiving does not hire";
}

TEST_F(MacModelTest, DisbandingATeamClosesOnlyThatTeamsChat)
{
    const auto team = library::uuid(42);
    const auto model = makeModel();

    model->startChat("team:" + team.string(), "Crew");
    model->disband(team);
    EXPECT_FALSE(model->openChatID.peek());
    EXPECT_FALSE(model->pendingChat.peek());

    model->startChat("luna", "Luna");
    const auto open = model->openChatID.peek();
    model->disband(team);
    EXPECT_EQ(model->openChatID.peek(), open);
    EXPECT_TRUE(model->pendingChat.peek());
}
