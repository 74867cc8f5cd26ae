/*
 * Walks the gallery's agent creation page from start to finish: hiring a ready-made agent, then
 * describing a new one and changing one of its permissions. A second model, made after the first
 * is gone, must then hold the hired agent, the created one and its grant. The page works on the
 * model it is given, so the checks read the model's team rather than the page.
 */
#include "TarvikKit/Team/PermissionAuthority.hpp"
#include "TarvikMacApp/Gallery/AgentCreationDemo.hpp"
#include "TarvikMacApp/Model/ModelTesting.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Creation/CreateAgentModel.hpp"
#include "TarvikUI/Creation/NewAgentSheet.hpp"
#include "TarvikUI/Team/SystemState.hpp"
#include "TarvikViews/TestHost.hpp"

#include <algorithm>

using tarvik::views::label;
using tarvik::views::TestHost;
using tarvik::views::text;

namespace {

// With motion reduced, the test can go from tap to tap without advancing time for transitions.
tarvik::views::EnvironmentValues demoStill()
{
    return tarvik::views::EnvironmentValues().with<tarvik::views::ReduceMotionKey>(true);
}

bool demoHolds(const std::vector<std::string>& ids, const std::string& id)
{
    return std::ranges::find(ids, id) != ids.end();
}

} // namespace

TEST_F(MacModelTest, TheNewAgentPageHiresOnTheDesktopAndWritesAnAgentWithItsGrantThatOutlivesARestart)
{
    const auto forge = *TarvikAgentRoster::entry("forge");
    {
        const auto model = makeModel();
        // Counts the calls of the page's closing callback, which is checked once the whole flow is
        // done.
        int closed = 0;
        TestHost host(
            TarvikAgentCreationDemo::make(*model, TarvikAgentCreationDemo::Start::newAgent, [&] { ++closed; }),
            {390, 2400}, demoStill());
        host.find(label(forge.look.name)).activate();
        host.find(text(TarvikL10n::s("agent.new.add"))).tap();
        EXPECT_TRUE(demoHolds(model->hiredTeam(), "forge")) << "on the main window's team";
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("agent.new.already"))));

        host.find(label(TarvikNewAgentSheet::yourLook().name)).activate();
        host.find(text(TarvikL10n::s("agent.new.describe"))).tap();
        auto fields = host.findAll(tarvik::views::kind("TextField"));
        ASSERT_EQ(fields.size(), 2u);
        // The tap puts the focus in a field and `host.type` writes to the focused one, so each tap
        // must come before its text: first the name, then the description.
        fields[0].tap();
        host.type("Note Keeper");
        fields[1].tap();
        host.type("Summarise the weekly notes for the team");
        host.find(text(TarvikL10n::s("agent.create.continue"))).tap();
        host.find(text(TarvikL10n::s("agent.create.permissions"))).tap();
        // The control's label joins the capability and the level in capitals, so the level has to
        // be uppercased the same way to be found.
        host.find(label(TarvikL10n::s("permissions.capability.browseWeb") + ", " +
                        tarvik::text::uppercased(TarvikL10n::s("permissions.level.allowed"))))
            .tap();
        host.find(text(TarvikL10n::s("permissions.done"))).tap();
        // One close for the whole flow: hiring forge earlier must have left the page open.
        EXPECT_EQ(closed, 1);
    }

    const auto restarted = makeModel();
    const auto& roster = *restarted->team.peek();
    EXPECT_TRUE(demoHolds(roster.hiredIDs(), "forge"));
    // Exactly one created agent; the next line takes the first entry, which an empty map would not
    // have.
    ASSERT_EQ(roster.created.peek().size(), 1u);
    const auto& [id, config] = *roster.created.peek().begin();
    // The handle comes from the typed name: "Note Keeper" becomes "note_keeper".
    EXPECT_EQ(config.identity.handle, "note_keeper");
    // Starts from the standard grant of the agent's role and applies the one change made on the
    // page. Comparing whole records then also catches a permission that changed without being
    // touched.
    TarvikAgentGrant expected = TarvikAgentGrant::standard(config.identity.role);
    expected.set(TarvikPermission::allowed, TarvikCapability::browseWeb, {});
    EXPECT_EQ(roster.grants.peek().at(id).permission(TarvikCapability::browseWeb), TarvikPermission::allowed);
    EXPECT_EQ(TarvikGrantRecord(id, roster.grants.peek().at(id)), TarvikGrantRecord(id, expected));
    EXPECT_TRUE(TarvikAgentCreationDemo::added(*restarted).contains("forge"));
    EXPECT_TRUE(TarvikAgentCreationDemo::creationModel(*restarted)->taken.peek().contains("note_keeper"))
        << "a second agent may not take the first one's handle";
}
