/*
 * Checks who is on the person's team and what survives a restart. Hired ids are kept in the
 * library settings, while the team shown is worked out from them, the catalogue and the person's
 * own agent store, so an id can be hired without being shown. The roster with its grants and teams
 * goes through a separate system store, which a model reads when it is made and saveRoster()
 * writes.
 */
#include "ModelTesting.hpp"

#include "TarvikKit/Team/PermissionAuthority.hpp"
#include "TarvikKit/Team/PromptBuilder.hpp"
#include "TarvikMacApp/Library/Fixtures.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikUI/Team/SystemState.hpp"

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
    // Starts from nobody hired, so the lists below contain just what this test hires.
    model->library.mutate([](TarvikMacLibrary& library) { library.settings.hiredAgents.clear(); });
    // Tutor is saved before Coach but hired after it, so the expected order can only come from
    // hiring.
    ASSERT_TRUE(model->customAgentStore.save(macTeamAgent("my-tutor", "Tutor")));
    ASSERT_TRUE(model->customAgentStore.save(macTeamAgent("my-coach", "Coach")));

    // Seven hires leave five ids: orb is not recorded and the second forge is not repeated. Of
    // those five, "from-a-link" is in neither the catalogue nor the own store, so four are shown,
    // with luna ahead of forge although hired later.
    for (const auto* agent : {"my-coach", "forge", "orb", "from-a-link", "luna", "my-tutor", "forge"})
        model->hire(agent);

    EXPECT_EQ(model->library->settings.hiredAgents,
              (std::vector<std::string>{"my-coach", "forge", "from-a-link", "luna", "my-tutor"}));
    EXPECT_EQ(model->hiredTeam(), (std::vector<std::string>{"luna", "forge", "my-coach", "my-tutor"}));
    model->flushLibrary();
    EXPECT_EQ(TarvikMacLibraryStore::load(model->libraryURL.peek()).settings.hiredAgents,
              model->library->settings.hiredAgents);

    model->fire("forge");
    // Firing somebody who was not hired changes nothing.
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
    // The hired list lives in the library, so switching the agent store hides the tutor without
    // removing the id.
    model->customAgentStore.use("bob@example.org");

    EXPECT_FALSE(macTeamLists(model->hiredTeam(), "my-tutor"));
    EXPECT_TRUE(macTeamLists(model->library->settings.hiredAgents, "my-tutor"));
}

TEST_F(MacModelTest, ASharedAgentIsKeptOnceAndDescribedLikeAnyOther)
{
    const auto model = makeModel();
    model->receive(macTeamAgent("shared-scout", "Scout"));
    // Same id, different name: the first definition received stays, and a later one cannot rename
    // the agent.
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

    // A team's chat is started under the id "team:" followed by the team's id, which is how
    // disbanding can tell it from an agent's chat. Luna's chat below has to survive the same call.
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

TEST_F(MacModelTest, TheRosterComesBackAfterARestartWithItsGrantsAndTheRestOfTheDocumentStaysAsRead)
{
    TarvikSystemState earlier;
    earlier.hired = {"luna"};
    earlier.chats["luna"] = {{tarvik::Uuid::random(), TarvikChatMessage::Person{}, "hello", tarvik::Date{10}}};
    // Has to be saved before a model is made, since the model takes its roster from this document
    // on creation.
    TarvikSystemStore::save(earlier);

    TarvikAgentConfig own = TarvikAgentConfig::builtIn(TarvikAgentRole::engineer, "MINE-1", "Scout");
    own.identity.isBuiltIn = false;
    // Starts from no grant and allows browsing alone, so a fallback to the engineer's standard
    // grant after the restart would show as a difference.
    TarvikAgentGrant narrowed = TarvikAgentGrant::none();
    narrowed.set(TarvikPermission::allowed, TarvikCapability::browseWeb, {});
    {
        // The inner scope destroys this model before the restarted one is made, so what the second
        // one knows has come from the saved document.
        const auto model = makeModel();
        EXPECT_EQ(model->team.peek()->hiredIDs(), std::vector<std::string>{"luna"});
        model->team.peek()->hire(*TarvikAgentRoster::entry("forge"));
        model->team.peek()->add(own, narrowed);
        model->team.peek()->teams.mutate([](std::vector<TarvikTeamSummary>& teams) {
            teams.push_back({"T1", "Core", {"forge"}, {}});
        });
        model->saveRoster();
    }

    const TarvikSystemState saved = TarvikSystemStore::load();
    EXPECT_EQ(saved.chats, earlier.chats) << "the chats are kept as read";
    EXPECT_EQ(saved.hired, (std::vector<std::string>{"luna", "forge"}));
    // One record is expected: the person's own agent has its grant stored, and the hired luna and
    // forge add none.
    EXPECT_EQ(saved.grants, std::vector<TarvikGrantRecord>{TarvikGrantRecord("MINE-1", narrowed)});

    const auto restarted = makeModel();
    const auto& roster = *restarted->team.peek();
    EXPECT_EQ(roster.hiredIDs(), (std::vector<std::string>{"luna", "forge"}));
    EXPECT_EQ(roster.created.peek().at("MINE-1"), own);
    EXPECT_EQ(TarvikGrantRecord("MINE-1", roster.grants.peek().at("MINE-1")), TarvikGrantRecord("MINE-1", narrowed))
        << "not the wider standard grant of an engineer";
    ASSERT_EQ(roster.teams.peek().size(), 1u);
    EXPECT_EQ(roster.teams.peek()[0].name, "Core");

    // Picked by the router, the agent the person wrote answers as its configuration says.
    EXPECT_TRUE(restarted->brief("MINE-1", {}).starts_with(TarvikPromptBuilder::system(own)));
}
