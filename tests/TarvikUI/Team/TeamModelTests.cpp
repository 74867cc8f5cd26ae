/*
 * Checks the team model, which holds the roster, who is working, the agents a person made and the
 * grants. Members are hired, added, dismissed or restored, and each change has to leave these
 * collections agreeing with one another. Working is kept as a set of ids apart from the roster, so
 * an id can work without being a member. The helpers build looks, configs and agents from bare ids
 * so that results can be compared as lists of strings.
 */
#include "TarvikKit/Team/PermissionAuthority.hpp"
#include "TarvikUI/Team/TeamModel.hpp"

#include <gtest/gtest.h>

namespace {

TarvikAgentLook teamLook(std::string id)
{
    TarvikAgentLook look;
    look.id = std::move(id);
    // Copied from the look because id has already been moved from.
    look.name = look.id;
    return look;
}

std::vector<TarvikAgentLook> teamLooks(const std::vector<std::string>& ids)
{
    std::vector<TarvikAgentLook> looks;
    for (const auto& id : ids)
        looks.push_back(teamLook(id));
    return looks;
}

std::vector<std::string> teamIds(const std::vector<TarvikAgentLook>& looks)
{
    std::vector<std::string> ids;
    for (const auto& look : looks)
        ids.push_back(look.id);
    return ids;
}

TarvikAgentConfig teamConfig(std::string id, std::string handle, TarvikAgentRole role = TarvikAgentRole::engineer)
{
    TarvikAgentConfig config;
    // The name is built from the handle, not the id; the last test looks for "Made zeta" to see
    // that a restored member shows its config's name.
    config.identity = TarvikAgentIdentity(std::move(id), "Made " + handle, handle, role, {}, {}, false, {});
    return config;
}

TarvikAgent teamAgent(TarvikAgentConfig config, TarvikAgentGrant grant)
{
    TarvikAgent agent;
    agent.config = std::move(config);
    agent.grant = std::move(grant);
    return agent;
}

TarvikTeamSummary teamFocus(std::vector<std::string> agents)
{
    // The second list stays empty, so a focus here consists of agents only.
    return {"t1", "Launch", std::move(agents), {}};
}

} // namespace

// toggleAll stops the visible members if all of them work and otherwise starts them all. With a, b
// and c visible and a and x working, b and c join; x is not on the roster and is left alone either
// way.
TEST(TarvikTeamModel, StartAndStopAllActOnlyOnTheVisibleMembersAndAlwaysReport)
{
    const struct {
        std::string name;
        std::optional<TarvikTeamSummary> focus;
        std::set<std::string> before;
        std::set<std::string> after;
    } cases[] = {
        {"nobody visible: nothing changes", teamFocus({"zed"}), {"a"}, {"a"}},
        {"some working: all start", std::nullopt, {"a", "x"}, {"a", "b", "c", "x"}},
        {"all working: all stop, others go on", std::nullopt, {"a", "b", "c", "x"}, {"x"}},
        {"focused team all working: only it stops", teamFocus({"c", "a"}), {"a", "b", "c"}, {"b"}},
        {"focused team partly working: it starts", teamFocus({"c", "a"}), {"c"}, {"a", "c"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A new model for each case, so neither the working set nor the focus carries over.
        TarvikTeamModel model(teamLooks({"a", "b", "c"}), entry.before);
        model.focus = entry.focus;
        int reports = 0;
        model.onWorkingChanged = [&] { ++reports; };
        model.toggleAll();
        EXPECT_EQ(model.working.peek(), entry.after);
        // One report per call, however many members changed, and also when nobody was visible and
        // the set stayed as it was.
        EXPECT_EQ(reports, 1);
    }
}

TEST(TarvikTeamModel, AFocusedTeamShowsItsMembersInRosterOrderAndToggleIgnoresMembership)
{
    TarvikTeamModel model(teamLooks({"a", "b", "c"}), {});
    model.focus = teamFocus({"c", "nobody", "a"});
    // The focus names c before a, but the roster's order wins, and "nobody" is dropped because the
    // roster has no such id.
    EXPECT_EQ(teamIds(model.visibleMembers()), (std::vector<std::string>{"a", "c"}));

    // toggle takes any id. "outsider" now works, which does not help allWorking(), since a and c
    // are the members it asks about.
    model.toggle("outsider");
    EXPECT_TRUE(model.isWorking("outsider"));
    EXPECT_FALSE(model.allWorking());
    model.toggle("a");
    model.toggle("c");
    EXPECT_TRUE(model.allWorking());
    model.toggle("a");
    EXPECT_EQ(model.working.peek(), (std::set<std::string>{"c", "outsider"}));

    // A focus without agents shows an empty page, whereas no focus at all shows the whole roster.
    model.focus = teamFocus({});
    EXPECT_FALSE(model.allWorking()) << "an empty page is never all working";
}

TEST(TarvikTeamModel, AddingHiringAndDismissingKeepOneMemberPerIdAndEveryCollectionInStep)
{
    TarvikTeamModel model({}, {});
    TarvikRosterEntry builtIn{teamLook("atlas"), teamAgent(teamConfig("atlas", "atlas", TarvikAgentRole::architect),
                                                           TarvikAgentGrant::standard(TarvikAgentRole::architect))};
    model.hire(builtIn);
    // The same id under another handle: the id alone decides, so this call has to leave the model
    // unchanged.
    model.add(teamConfig("atlas", "other"));
    EXPECT_TRUE(model.created.peek().empty()) << "a hired agent's id is taken";

    model.add(teamConfig("mine", "mine"), TarvikAgentGrant::none());
    // The reverse clash: hiring an id that a person's own agent already holds. Its grant differs
    // from the one held, so the checks below would notice if it replaced the first.
    TarvikRosterEntry clash{teamLook("mine"), builtIn.agent};
    clash.agent.config.identity.id = "mine";
    model.hire(clash);
    EXPECT_EQ(teamIds(model.members.peek()), (std::vector<std::string>{"atlas", "mine"}));
    EXPECT_EQ(model.grants.peek().at("mine"), TarvikAgentGrant::none());
    EXPECT_EQ(model.grants.peek().at("atlas"), builtIn.agent.grant);
    EXPECT_EQ(model.hiredIDs(), std::vector<std::string>{"atlas"});
    EXPECT_TRUE(model.takenHandles().contains("mine"));

    // Started before the callback is set, so this report is not counted below.
    model.toggle("mine");
    int reports = 0;
    model.onWorkingChanged = [&] { ++reports; };
    model.dismiss("nobody");
    // Has to clear the id from the roster, the created agents, the grants and the working set
    // together; one left behind would be picked up by a later agent with the same id.
    model.remove("mine");
    EXPECT_EQ(teamIds(model.members.peek()), std::vector<std::string>{"atlas"});
    EXPECT_FALSE(model.created.peek().contains("mine"));
    EXPECT_FALSE(model.grants.peek().contains("mine"));
    EXPECT_FALSE(model.isWorking("mine"));
    EXPECT_EQ(reports, 0) << "dismissing is no start or stop";
}

TEST(TarvikTeamModel, RestoringBringsThePersonsOwnAgentsBackWithTheirOwnGrant)
{
    TarvikTeamModel model(teamLooks({"old"}), {"old"});
    // Gives the model a narrow grant for this id before restoring. The restore passes none for it,
    // so the held grant has to survive.
    model.add(teamConfig("narrowed", "narrowed"), TarvikAgentGrant::none());
    const std::map<std::string, TarvikAgentConfig> created{{"zeta", teamConfig("zeta", "zeta")},
                                                           {"narrowed", teamConfig("narrowed", "narrowed")},
                                                           {"kept", teamConfig("kept", "kept")}};
    // Nothing but one approval for reading files, so it equals neither the empty grant nor the
    // standard one and shows which source was used.
    TarvikAgentGrant recorded = TarvikAgentGrant::none();
    recorded.set(TarvikPermission::approval, TarvikCapability::readFiles,
                 TarvikPermissionAuthority::human(tarvik::Date{1}));
    // Replaces the roster: "old" goes, the unknown built-in adds nobody, and the created agents
    // come in the order of their ids. A grant passed in is used first, then one the model holds,
    // then the standard grant for the role.
    model.restore({"no-such-built-in"}, created, {{"kept", recorded}});

    EXPECT_EQ(teamIds(model.members.peek()), (std::vector<std::string>{"kept", "narrowed", "zeta"}));
    EXPECT_EQ(model.grants.peek().at("narrowed"), TarvikAgentGrant::none()) << "the grant the model held";
    EXPECT_EQ(model.grants.peek().at("kept"), recorded) << "the grant handed back";
    // Neither handed back nor held, so zeta gets the standard grant for engineer, the role
    // teamConfig gives by default.
    EXPECT_EQ(model.grants.peek().at("zeta"), TarvikAgentGrant::standard(TarvikAgentRole::engineer));
    EXPECT_TRUE(model.hiredIDs().empty());
    EXPECT_EQ(model.working.peek(), std::set<std::string>{"old"}) << "who works is not the roster's to change";
    EXPECT_EQ(model.members.peek()[2].name, "Made zeta");
}
