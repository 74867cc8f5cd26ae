/*
 * Follows team work from assignment to report. TarvikTeamPlanner turns members into assignments,
 * with workers ahead of the reviewers who wait for them, and groups these into waves.
 * TarvikTeamRunner then puts incoming results into the assignments and derives verdict, report,
 * handoffs and disagreements from them. The last four are computed on request and leave the run as
 * it was, so a caller has to store what it wants to keep.
 */
#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Work/TeamPlanner.hpp"
#include "TarvikKit/Work/TeamRunner.hpp"

#include "../KitTesting.hpp"

#include "TarvikPlatform/Time.hpp"

namespace teamrun_tests {

using Role = TarvikTeamRole;
using Verdict = TarvikAgentResult::Verdict;
using Strings = std::vector<std::string>;
using kit::uuid;

// The concurrency is 3 and the creation date is left at its default; the wave tests pass their own
// limit.
TarvikTeam teamOf(std::vector<TarvikTeamMember> members)
{
    return {uuid(1), "Scouts", "Find things", std::move(members), {}, 3, {}};
}

TarvikWorkItem work(TarvikDoneCriteria criteria = {})
{
    TarvikWorkItem item;
    item.id = uuid(2);
    item.asked = "Map the valley";
    item.criteria = std::move(criteria);
    return item;
}

TarvikAgentDefinition agent(std::string id, std::string name, std::string mission, Strings capabilities)
{
    TarvikAgentDefinition a;
    a.id = std::move(id);
    a.name = std::move(name);
    a.mission = std::move(mission);
    a.capabilities = std::move(capabilities);
    return a;
}

// Puts id and text into one string, so a single comparison covers both, along with the order of
// the conditions.
Strings conditionTexts(const TarvikDoneCriteria& criteria)
{
    Strings out;
    for (const auto& c : criteria.all())
        out.push_back(c.id + "=" + c.text);
    return out;
}

TEST(TeamPlanner, WorkersThenReviewersByRole)
{
    // The reviewer is listed first and the leader second on purpose: the reviewer must still come
    // out last, and the leader gets no assignment. That leaves four workers and one reviewer.
    const TarvikTeam team = teamOf({{"reviewer", Role::reviewer, ""},
                                    {"boss", Role::leader, "Leads"},
                                    {"scout", Role::member, ""},
                                    {"mapper", Role::member, "  "},
                                    {"ghost", Role::member, ""},
                                    {"bare", Role::member, ""}});
    const tarvik::ManualClock clock(tarvik::Date{9});
    // Two agents share the id "scout", and the first one supplies the name, mission and domain.
    // Nobody is defined for "ghost", which still gets its part.
    const auto assignments = TarvikTeamPlanner::assign(
        work(), team,
        {agent("scout", "Scout", "Walks ahead", {"terrain", "maps"}), agent("scout", "Second", "ignored", {}),
         agent("mapper", "Mapper", "Draws", {"drawing"}), agent("bare", "Bare", "", {})},
        clock);
    ASSERT_EQ(assignments.size(), 5u);
    // A title is the member's stated purpose, or the agent's name if that is empty, or else the
    // id. The done text goes from purpose to mission to a fixed phrase. Only a truly empty string
    // falls through, so mapper's two spaces are kept. The domain is the agent's first capability,
    // and "bare" shows that an empty mission is kept when the agent exists.
    const struct {
        std::string member;
        std::string title;
        std::optional<std::string> domain;
        Strings conditions;
    } expected[] = {
        {"scout", "Scout", "terrain", {"scout.done=Walks ahead", "scout.evidence=There is something to show for it"}},
        {"mapper", "  ", "drawing", {"mapper.done=  ", "mapper.evidence=There is something to show for it"}},
        {"ghost",
         "ghost",
         std::nullopt,
         {"ghost.done=the assigned part", "ghost.evidence=There is something to show for it"}},
        {"bare", "Bare", std::nullopt, {"bare.done=", "bare.evidence=There is something to show for it"}},
        {"reviewer", "Check the result", std::nullopt, {"review.intent=It does what was asked: Map the valley"}},
    };
    std::vector<tarvik::Uuid> workerNodes;
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        const auto& a = assignments[i];
        EXPECT_EQ(a.memberID, expected[i].member);
        EXPECT_EQ(a.node.title, expected[i].title) << a.memberID;
        EXPECT_EQ(a.node.domain, expected[i].domain) << a.memberID;
        EXPECT_EQ(conditionTexts(a.node.criteria), expected[i].conditions) << a.memberID;
        EXPECT_EQ(a.node.level, TarvikWorkLevel::subtask);
        EXPECT_EQ(a.node.parentID, uuid(2));
        EXPECT_EQ(a.node.asked, "Map the valley");
        EXPECT_EQ(a.node.created, tarvik::Date{9});
        EXPECT_FALSE(a.result);
        // The first four assignments are the workers. Their ids are collected in order because the
        // reviewer must depend on exactly these, in this order.
        if (i < 4)
            workerNodes.push_back(a.node.id);
    }
    EXPECT_EQ(assignments[4].node.dependsOn, workerNodes);
}

TEST(TeamPlanner, ReviewCriteriaKeepAnExistingIntentCheck)
{
    using C = TarvikDoneCriteria::Condition;
    const TarvikTeam team = teamOf({{"eye", Role::reviewer, "Looks"}});
    // The item already has a required condition with the id the planner would add, so the reviewer
    // takes the criteria over unchanged instead of getting the check twice.
    const TarvikDoneCriteria already{{{"review.intent", "Mine", std::nullopt, {}}}, {{"x", "bad", std::nullopt, {}}}};
    const auto kept = TarvikTeamPlanner::assign(work(already), team, {});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].node.criteria, already);
    EXPECT_EQ(kept[0].node.title, "Looks");
    // No workers means nothing to wait for, which also matters for the waves further down.
    EXPECT_TRUE(kept[0].node.dependsOn.empty());

    // The same id among the forbidden conditions does not count as an existing check, so one is
    // appended to the required ones. The mark and evidence already on "a" are carried over.
    const TarvikDoneCriteria onlyMustNot{{{"a", "A", true, {"seen"}}}, {{"review.intent", "No", std::nullopt, {}}}};
    const auto added = TarvikTeamPlanner::assign(work(onlyMustNot), team, {});
    EXPECT_EQ(added[0].node.criteria.must,
              (std::vector<C>{{"a", "A", true, {"seen"}},
                              {"review.intent", "It does what was asked: Map the valley", std::nullopt, {}}}));
    EXPECT_EQ(added[0].node.criteria.mustNot, onlyMustNot.mustNot);
    // A team of one leader produces no assignments, since leading is not a piece of work.
    EXPECT_TRUE(TarvikTeamPlanner::assign(work(), teamOf({{"boss", Role::leader, ""}}), {}).empty());
}

TEST(TeamPlanner, WavesRespectConcurrencyAndPutWaitingWorkLast)
{
    std::vector<TarvikTeamMember> members;
    // Seven workers do not divide evenly by three, so the short last group is covered as well.
    for (int i = 0; i < 7; ++i)
        members.push_back({"w" + std::to_string(i), Role::member, ""});
    members.push_back({"r1", Role::reviewer, ""});
    members.push_back({"r2", Role::reviewer, ""});
    const auto assignments = TarvikTeamPlanner::assign(work(), teamOf(members), {});
    const auto sizes = [](const auto& waves) {
        std::vector<std::size_t> out;
        for (const auto& wave : waves)
            out.push_back(wave.size());
        return out;
    };
    // The workers fill waves of 3, 3 and 1. The two reviewers wait for them, so they form a wave
    // of their own and do not fill the two free places in the third.
    EXPECT_EQ(sizes(TarvikTeamPlanner::waves(assignments, 3)), (std::vector<std::size_t>{3, 3, 1, 2}));
    // A limit below one is treated as one, which keeps the split from stalling. The waiting
    // reviewers still share the last wave, because the limit divides only the work that can start
    // at once.
    EXPECT_EQ(sizes(TarvikTeamPlanner::waves(assignments, 0)), (std::vector<std::size_t>{1, 1, 1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(sizes(TarvikTeamPlanner::waves(assignments, -4)), sizes(TarvikTeamPlanner::waves(assignments, 1)));
    const auto waves = TarvikTeamPlanner::waves(assignments, 3);
    // The first wave holds w0 to w2, so the second begins with w3.
    EXPECT_EQ(waves[1][0].memberID, "w3");
    EXPECT_EQ(waves[3][1].memberID, "r2");
    EXPECT_TRUE(TarvikTeamPlanner::waves({}, 3).empty());

    // Without workers the reviewers depend on nothing. They count as ready work, and the limit of
    // one splits them into two waves.
    const auto reviewersOnly = TarvikTeamPlanner::assign(
        work(), teamOf({{"a", Role::reviewer, ""}, {"b", Role::reviewer, ""}}), {});
    EXPECT_EQ(sizes(TarvikTeamPlanner::waves(reviewersOnly, 1)), (std::vector<std::size_t>{1, 1}));
}

TarvikAgentResult result(Verdict verdict, std::string summary, Strings decisions = {}, Strings evidence = {})
{
    TarvikAgentResult r;
    r.verdict = verdict;
    r.summary = std::move(summary);
    r.decisions = std::move(decisions);
    r.evidence = std::move(evidence);
    return r;
}

// Members on the team and members with assignments are given separately, so a run can hold an
// assignment for somebody the team does not know. Repeating an id gives that member two
// assignments.
TarvikTeamRun runOf(std::vector<TarvikTeamMember> members, const Strings& assigned)
{
    TarvikTeamRun run{uuid(3), teamOf(std::move(members)), work(), {}, {}, {}, TarvikWorkState::created()};
    for (const std::string& member : assigned)
        run.assignments.push_back({tarvik::Uuid::random(), member, work(), std::nullopt});
    return run;
}

TEST(TeamRunner, VerdictGapsAndReportFollowTheResults)
{
    const std::vector<TarvikTeamMember> members{
        {"scout", Role::member, "research"}, {"writer", Role::member, "writing"}, {"quiet", Role::member, ""}};
    // No assignments means created, and one open assignment means running. Once results are in for
    // all of them, the count of completed ones decides between completed, partial and failed.
    const struct {
        const char* name;
        Strings assigned;
        std::vector<std::pair<std::string, TarvikAgentResult>> results;
        TarvikWorkState verdict;
        std::string report;
    } cases[] = {
        {"nothing assigned", {}, {}, TarvikWorkState::created(), "Scouts is working."},
        {"one still open",
         {"scout", "writer"},
         {{"scout", result(Verdict::completed, "found it")}},
         TarvikWorkState::running(),
         "Scouts is working.\n\n- research"},
        {"all completed",
         {"scout", "writer"},
         {{"scout", result(Verdict::completed, "a")}, {"writer", result(Verdict::completed, "b")}},
         TarvikWorkState::completed(),
         "Scouts finished.\n\n- research\n- writing"},
        {"some completed",
         {"scout", "writer"},
         {{"scout", result(Verdict::completed, "a")}, {"writer", result(Verdict::refused, "no access")}},
         TarvikWorkState::partial(),
         "Scouts got most of the way.\n\n- research\n\nNot done:\n- writing: no access"},
        {"none completed, labels from the team or the id",
         {"quiet", "stranger"},
         {{"quiet", result(Verdict::failed, "crashed")}, {"stranger", result(Verdict::blocked, "waiting")}},
         TarvikWorkState::failed("nobody on the team could finish their part"),
         "Scouts could not do this.\n\nNot done:\n- : crashed\n- stranger: waiting"},
        {"a member twice: only the first is filled",
         {"scout", "scout"},
         {{"scout", result(Verdict::failed, "first")}, {"scout", result(Verdict::completed, "again")}},
         TarvikWorkState::running(),
         "Scouts is working.\n\n- research"},
        {"nobody matches",
         {"scout"},
         {{"ghost", result(Verdict::completed, "x")}},
         TarvikWorkState::running(),
         "Scouts is working."},
    };
    for (const auto& c : cases) {
        TarvikTeamRun run = runOf(members, c.assigned);
        // A result from somebody without an assignment is dropped, as the ghost case shows: the
        // run looks the same as before.
        for (const auto& [member, r] : c.results)
            TarvikTeamRunner::accept(r, member, run);
        EXPECT_EQ(TarvikTeamRunner::verdict(run), c.verdict) << c.name;
        EXPECT_EQ(TarvikTeamRunner::report(run), c.report) << c.name;
        // An assignment is either finished or outstanding, so the two lists must add up to the
        // whole.
        EXPECT_EQ(run.finished().size() + run.outstanding().size(), run.assignments.size());
        // The verdict is worked out from the results and not written back, so the stored state
        // stays at created.
        EXPECT_EQ(run.state, TarvikWorkState::created()) << c.name;
    }
    TarvikTeamRun stored = runOf(members, {"scout"});
    // The report counts the disagreements stored in the run and does not search for them; two
    // default entries are enough to show that.
    stored.disagreements.resize(2);
    EXPECT_EQ(TarvikTeamRunner::report(stored),
              "Scouts is working.\n\nThey disagreed about 2 thing(s). Nothing was decided silently.");
}

TEST(TeamRunner, HandoffCarriesTheSendersResult)
{
    TarvikTeamRun run = runOf({{"scout", Role::member, "research"}}, {"scout", "writer"});
    // The sender needs a result to hand over. Scout has an assignment but no result yet, and
    // "nobody" lacks even the assignment, so both give nothing.
    EXPECT_FALSE(TarvikTeamRunner::handoff("scout", "writer", run));
    EXPECT_FALSE(TarvikTeamRunner::handoff("nobody", "writer", run));
    TarvikAgentResult r = result(Verdict::partial, "Half the valley", {"north first"});
    r.remaining = {"south"};
    r.warnings = {"the river is passable"};
    r.filesChanged = {"north.md"};
    TarvikTeamRunner::accept(r, "scout", run);
    const tarvik::ManualClock clock(tarvik::Date{11});
    // The receiver is not looked up: "anyone" is neither on the team nor assigned, and the handoff
    // is still made.
    const auto handoff = TarvikTeamRunner::handoff("scout", "anyone", run, clock);
    ASSERT_TRUE(handoff);
    // The new id cannot be predicted, so it is taken from the handoff itself. Decisions arrive as
    // what is done, warnings as assumptions and changed files as artifacts, so a receiver sees the
    // warnings as things nobody has checked.
    EXPECT_EQ(*handoff, (TarvikHandoff{handoff->id,
                                       uuid(1),
                                       "scout",
                                       "anyone",
                                       run.assignments[0].node.id,
                                       "Half the valley",
                                       {"north first"},
                                       {"south"},
                                       {"the river is passable"},
                                       {"north.md"},
                                       tarvik::Date{11}}));
    // The handoff is returned and not added to the run; keeping it is up to the caller.
    EXPECT_TRUE(run.handoffs.empty());
}

TEST(TeamRunner, DisagreementsComeFromContradictingDecisions)
{
    // The team has no members, so the comparison rests on the assignments and their results alone.
    TarvikTeamRun run = runOf({}, {"a", "b", "c", "d"});
    TarvikTeamRunner::accept(result(Verdict::completed, "", {"Use a blue logo", "Ship on Monday"}, {"survey"}), "a",
                             run);
    TarvikTeamRunner::accept(result(Verdict::completed, "", {"Never use a blue logo"}, {}), "b", run);
    TarvikTeamRunner::accept(result(Verdict::completed, "", {}, {"x"}), "c", run);
    // Both decisions of "d" contradict the same one of "a", and each makes its own disagreement.
    // The two do not contradict each other, and "c" has no decisions to compare.
    TarvikTeamRunner::accept(result(Verdict::completed, "", {"Avoid shipping on Monday", "Do not ship on Monday"}), "d",
                             run);
    const auto found = TarvikTeamRunner::disagreements(run);
    Strings seen;
    for (const auto& d : found) {
        EXPECT_EQ(d.teamID, uuid(1));
        // The earlier member's decision serves as the subject and comes first among the two
        // positions.
        seen.push_back(d.about + " | " + d.positions[0].agentID + ":" + d.positions[0].says + " | " +
                       d.positions[1].agentID + ":" + d.positions[1].says);
    }
    EXPECT_EQ(seen, (Strings{"Use a blue logo | a:Use a blue logo | b:Never use a blue logo",
                             "Ship on Monday | a:Ship on Monday | d:Avoid shipping on Monday",
                             "Ship on Monday | a:Ship on Monday | d:Do not ship on Monday"}));
    // Evidence comes from the result as a whole, so "survey" backs this position although "a" made
    // two decisions.
    EXPECT_EQ(found[0].positions[0].evidence, Strings{"survey"});
    EXPECT_TRUE(found[0].positions[1].evidence.empty());
    // As with handoffs, the findings are returned and the run's own list stays empty.
    EXPECT_TRUE(run.disagreements.empty());
    EXPECT_TRUE(TarvikTeamRunner::disagreements(runOf({}, {"a", "b"})).empty());
}

} // namespace teamrun_tests
