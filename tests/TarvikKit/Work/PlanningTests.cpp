/*
 * Fixes how a plain-text request becomes a reading, a plan of work items and an owner for an item.
 * TarvikIntentAnalyser turns the text into scale, domains, evidence and a research flag, and the
 * plan built by TarvikOrchestrator carries that reading along with its nodes, waves, gaps and
 * explanation. Small requests give one node, while larger ones give a graph whose dependencies
 * decide which nodes share a wave. Node ids are not known in advance, so the tests compare them
 * through the plan itself.
 */
#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Rules/Rule.hpp"
#include "TarvikKit/Work/Orchestrator.hpp"

#include "../KitTesting.hpp"

#include "TarvikPlatform/Time.hpp"

namespace planning_tests {

using Strings = std::vector<std::string>;

std::string repeat(std::string_view text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

TEST(IntentAnalyser, ReadsScaleAreasAndEvidenceInEnglishAndRussian)
{
    using S = TarvikScale;
    // The text is 17 bytes and the padding 73, so this request is 90 bytes long. At 90 the
    // single-edit word no longer counts and the scale becomes simple; the 89-byte cut of the same
    // string below is still a single edit.
    const std::string padded = "Rename the button" + std::string(73, ' ');
    const struct {
        std::string request;
        S scale;
        Strings domains;
        Strings evidence;
        bool research;
    } cases[] = {
        {"", S::simple, {}, {}, false},
        {"Rename the button", S::single, {"ui"}, {"button", "rename"}, false},
        {padded, S::simple, {"ui"}, {"button"}, false},
        {padded.substr(0, 89), S::single, {"ui"}, {"button", "rename"}, false},
        {"Build a login screen", S::involved, {"security", "ui"}, {"login", "ui"}, false},
        {"Rewrite the login screen", S::large, {"security", "ui"}, {"login", "screen", "rewrite"}, false},
        {"Fix the typo and restructure", S::large, {}, {"restructure"}, false},
        {"RESTRUCTURE it from the latest docs", S::large, {"testing"}, {"test", "restructure"}, true},
        {"Find out the best practice for caching", S::simple, {}, {"research"}, true},
        {"Переименуй кнопку", S::single, {"ui"}, {"кнопк", "переименуй"}, false},
        {"Перепиши архитектуру сервера", S::large, {"backend"}, {"сервер", "архитектур"}, false},
        {"Найди как сделать вход", S::simple, {"security"}, {"вход", "research"}, true},
        {"Сделай экран входа и тесты", S::involved, {"security", "ui", "testing"}, {"вход", "экран", "тест"}, false},
    };
    for (const auto& c : cases) {
        const TarvikReading reading = TarvikIntentAnalyser::read(c.request);
        EXPECT_EQ(reading, (TarvikReading{c.scale, c.domains, c.evidence, true, c.research})) << c.request;
    }
    EXPECT_TRUE(wantsReview(S::involved) && wantsAPlanFirst(S::large));
    EXPECT_FALSE(wantsReview(S::simple) || wantsReview(S::single));
    // Raw values run from 0 for single to 3 for large, and these numbers are what JSON stores, so
    // reordering the enum would change the meaning of saved data.
    EXPECT_EQ(scaleFromRawValue(3), S::large);
    EXPECT_FALSE(scaleFromRawValue(4));
    EXPECT_EQ(kit::write(S::large).dump(), "3");
    EXPECT_EQ(kit::read<S>("0"), S::single);
    EXPECT_EQ(kit::readFailure<S>("4").kind, tarvik::json::DecodeError::Kind::dataCorrupted);
}

TarvikAgentDefinition agent(std::string id, Strings capabilities)
{
    TarvikAgentDefinition a;
    a.id = std::move(id);
    a.capabilities = std::move(capabilities);
    return a;
}

std::vector<std::string> conditionIDs(const TarvikDoneCriteria& criteria)
{
    Strings ids;
    for (const auto& c : criteria.all())
        ids.push_back(c.id);
    return ids;
}

TEST(Orchestrator, OneNodePlans)
{
    // A manual clock makes the creation date exact; the later calls leave the clock out because
    // they don't look at dates.
    const tarvik::ManualClock clock(tarvik::Date{7});
    const TarvikExecutionPlan empty = TarvikOrchestrator::plan("", {}, {}, clock);
    ASSERT_EQ(empty.nodes.size(), 1u);
    const TarvikWorkItem& node = empty.nodes[0];
    EXPECT_EQ(node.title, "");
    // An empty request still gives a complete node: the request text is appended to the sentence,
    // so nothing follows the colon.
    EXPECT_EQ(node.criteria.must[0].text, "It does what was asked: ");
    EXPECT_EQ(conditionIDs(node.criteria), (Strings{"asked", "builds"}));
    EXPECT_FALSE(node.criteria.must[1].met);
    EXPECT_EQ(node.state, TarvikWorkState::created());
    EXPECT_EQ(node.created, tarvik::Date{7});
    EXPECT_EQ(empty.waves, (std::vector<std::vector<tarvik::Uuid>>{{node.id}}));
    EXPECT_EQ(empty.explanation, "One job. One agent, start to finish.");
    // The estimate comes to three calls a node: 3 for this single node and 15 for the five-node
    // plan in the next test.
    EXPECT_EQ(empty.estimatedModelCalls(), 3u);

    const auto rename = TarvikOrchestrator::plan("Rename the button", {}, {});
    // A gap is a domain from the reading that no agent lists as a capability. The designer below
    // closes it with "UI", so the comparison ignores case.
    EXPECT_EQ(rename.gaps, Strings{"ui"});
    EXPECT_EQ(rename.explanation, "One edit. Doing it directly. Nobody on the team covers ui — ViruviRedaro will "
                                  "ask before making anyone.");
    EXPECT_EQ(TarvikOrchestrator::plan("Rename the button", {agent("designer", {"UI"})}, {}).explanation,
              "One edit. Doing it directly.");

    // Titles hold at most 60 characters. Sixty letters fit as they are, while 61 are cut to 57
    // plus an ellipsis.
    const std::string sixty(60, 'a');
    const struct {
        std::string request;
        std::string title;
    } titles[] = {
        {"\n  " + sixty + ". More words", sixty},
        {sixty + "b", std::string(57, 'a') + "…"},
        {"  Make it work!  Then more\nand more", "Make it work"},
        {repeat("ё", 61), repeat("ё", 57) + "…"},
    };
    for (const auto& c : titles) {
        const auto plan = TarvikOrchestrator::plan(c.request, {}, {});
        EXPECT_EQ(plan.nodes[0].title, c.title) << c.request;
        // Only the title is trimmed, cut to the first sentence and shortened; the node keeps the
        // request exactly as it was typed.
        EXPECT_EQ(plan.nodes[0].asked, c.request);
    }
}

TEST(Orchestrator, GraphPlansRunInWaves)
{
    const auto plan = TarvikOrchestrator::plan("Rewrite the login screen", {agent("guard", {"security"})}, {});
    Strings titles;
    for (const auto& n : plan.nodes)
        titles.push_back(n.title);
    // The two domains of the reading become the two middle nodes, between a step that settles the
    // shape and the steps that join and check the result.
    EXPECT_EQ(titles, (Strings{"Decide the shape", "Make it secure", "Build the interface", "Put it together",
                               "Check it against what was asked"}));
    const auto& n = plan.nodes;
    // Nodes 1 and 2 both wait for node 0 alone, so they share a wave. Node 3 needs both of them,
    // and node 4 needs node 3, which gives wave sizes of 1, 2, 1 and 1.
    EXPECT_EQ(plan.waves,
              (std::vector<std::vector<tarvik::Uuid>>{{n[0].id}, {n[1].id, n[2].id}, {n[3].id}, {n[4].id}}));
    EXPECT_EQ(n[1].dependsOn, std::vector<tarvik::Uuid>{n[0].id});
    EXPECT_EQ(n[3].dependsOn, (std::vector<tarvik::Uuid>{n[1].id, n[2].id}));
    EXPECT_EQ(n[4].dependsOn, std::vector<tarvik::Uuid>{n[3].id});
    EXPECT_EQ(n[2].domain, "ui");
    EXPECT_EQ(conditionIDs(n[2].criteria), (Strings{"ui.done", "ui.checked"}));
    EXPECT_EQ(conditionIDs(n[4].criteria), (Strings{"intent", "regression"}));
    EXPECT_EQ(n[4].criteria.mustNot.size(), 1u);
    // The guard agent covers security, which leaves ui as the one gap.
    EXPECT_EQ(plan.gaps, Strings{"ui"});
    EXPECT_EQ(plan.explanation, "5 steps, 2 of them at the same time. Nobody on the team covers ui — ViruviRedaro "
                                "will ask before making anyone. A separate pass checks the result against what you "
                                "asked.");
    EXPECT_EQ(plan.estimatedModelCalls(), 15u);

    // A structural word without a recognised domain still needs a build step, so a generic
    // implementation node stands in. It is not reported as a gap, and with no parallel nodes the
    // explanation says "one after another".
    const auto bare = TarvikOrchestrator::plan("Restructure it", {}, {});
    ASSERT_EQ(bare.nodes.size(), 4u);
    EXPECT_EQ(bare.nodes[1].title, "Build it");
    EXPECT_EQ(bare.nodes[1].domain, "implementation");
    EXPECT_EQ(conditionIDs(bare.nodes[1].criteria), (Strings{"implementation.done", "implementation.checked"}));
    EXPECT_TRUE(bare.reading.domains.empty() && bare.gaps.empty());
    EXPECT_EQ(bare.explanation,
              "4 steps, one after another. A separate pass checks the result against what you asked.");

    // At the involved scale a request that asks for research opens with a research step, and the
    // first build node waits for it.
    const auto researched = TarvikOrchestrator::plan("Find out how to add a server api and tests", {}, {});
    ASSERT_EQ(researched.reading.scale, TarvikScale::involved);
    EXPECT_EQ(researched.nodes[0].title, "Find out how this is done");
    EXPECT_EQ(researched.nodes[1].dependsOn, std::vector<tarvik::Uuid>{researched.nodes[0].id});
    EXPECT_EQ(researched.waves.size(), 4u);
}

TEST(Orchestrator, OwnerByClaimedAreaThenByWords)
{
    const std::vector<TarvikAgentDefinition> agents{
        agent("writer", {"copy", "login", "screen"}),
        agent("designer", {"ui"}),
        agent("also-ui", {"UI", "login"}),
        agent("tester", {"tests", "Login", "login"}),
    };
    // The domain is tried first. Both designer and also-ui claim "UI" in some spelling, and the
    // earlier one in the list wins.
    TarvikWorkItem item;
    item.title = "Build the login";
    item.asked = "a login screen, with tests";
    item.domain = "UI";
    EXPECT_EQ(TarvikOrchestrator::owner(item, agents)->id, "designer");
    // Nobody claims ios, so words of the title and request are compared with capabilities. Writer
    // hits login and screen, tester hits tests and login, and the earlier agent wins the tie.
    // Counting "Login" and "login" separately would give tester three hits and the job.
    item.domain = "ios";
    EXPECT_EQ(TarvikOrchestrator::owner(item, agents)->id, "writer");
    item.domain.reset();
    item.asked = "tests";
    item.title = "log-in";
    EXPECT_EQ(TarvikOrchestrator::owner(item, agents)->id, "tester");
    // The title is still "log-in" here, and it does not match the capability "login", so nobody
    // owns the item.
    item.asked = "nothing known";
    EXPECT_FALSE(TarvikOrchestrator::owner(item, agents));
    EXPECT_FALSE(TarvikOrchestrator::owner(item, {}));
}

} // namespace planning_tests
