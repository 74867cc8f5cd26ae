/*
 * Covers teams, the handoffs between their members and the settling of disagreements. A team
 * reports its own problems and answers questions about roles, TarvikTeams supplies ready-made
 * teams and works out which artifacts an agent may read, and TarvikDisagreements picks a
 * resolution from evidence and leadership. The JSON tests show a deliberate split: a team is read
 * leniently and falls back to defaults, while members, handoffs and disagreements are refused when
 * a key is missing or unusable.
 */
#include "TarvikKit/Work/Disagreement.hpp"
#include "TarvikKit/Work/Teams.hpp"

#include "../KitTesting.hpp"

#include "TarvikPlatform/Time.hpp"

namespace team_tests {

using Role = TarvikTeamRole;
using kit::uuid;

TarvikTeam teamOf(std::vector<TarvikTeamMember> members, std::int64_t concurrency = 3)
{
    return {uuid(1), "Scouts", "Find things", std::move(members), {"map"}, concurrency, {}};
}

TEST(Team, ProblemsInTheirFixedOrder)
{
    const std::string nobody = "There is nobody on it.";
    const std::string twoLeaders = "Two agents are set as leader. Only one can decide.";
    const std::string noLeader = "Nobody leads it, so a disagreement has nowhere to go.";
    const std::string noWorker = "Everybody is leading or reviewing; nobody is doing the work.";
    const std::string twice = "The same agent is on it twice.";
    const std::string none = "It is set to run nobody at a time.";
    // An empty team gets one complaint about its members, not further ones about the missing
    // leader and workers, but the concurrency is still checked. A team of one needs neither a
    // leader nor a separate worker. From two people on both can be missed, and three leaders give
    // the same single message as two.
    const struct {
        const char* name;
        std::vector<TarvikTeamMember> members;
        std::int64_t concurrency;
        std::vector<std::string> problems;
    } cases[] = {
        {"empty", {}, 3, {nobody}},
        {"empty, run nobody", {}, 0, {nobody, none}},
        {"lone reviewer", {{"r", Role::reviewer, ""}}, 3, {}},
        {"lone leader", {{"l", Role::leader, ""}}, 3, {}},
        {"three leaders",
         {{"a", Role::leader, ""}, {"b", Role::leader, ""}, {"c", Role::leader, ""}, {"d", Role::member, ""}},
         3,
         {twoLeaders}},
        {"leader and reviewer", {{"l", Role::leader, ""}, {"r", Role::reviewer, ""}}, 3, {noWorker}},
        {"two workers", {{"a", Role::member, ""}, {"b", Role::member, ""}}, 3, {noLeader}},
        {"same agent twice", {{"a", Role::leader, ""}, {"a", Role::member, ""}, {"b", Role::member, ""}}, 3, {twice}},
        {"negative concurrency", {{"l", Role::leader, ""}, {"w", Role::member, ""}}, -1, {none}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(teamOf(c.members, c.concurrency).problems(), c.problems) << c.name;
}

TEST(Team, QueriesKeepMemberOrderAndTakeTheFirstMatch)
{
    // "w1" appears as a member and again as a reviewer, and there are two leaders, so these
    // lookups show that the first match wins.
    const TarvikTeam team = teamOf({{"r1", Role::reviewer, "first check"},
                                    {"w1", Role::member, "one"},
                                    {"l1", Role::leader, "first lead"},
                                    {"w2", Role::member, "two"},
                                    {"l2", Role::leader, "second lead"},
                                    {"w1", Role::reviewer, "again"},
                                    {"r2", Role::reviewer, "second check"}});
    EXPECT_EQ(team.leader()->id, "l1");
    EXPECT_EQ(team.member("w1")->here_for, "one");
    // Ids are compared with case, unlike the domains and capabilities in planning.
    EXPECT_FALSE(team.member("W1"));
    const auto ids = [](const std::vector<TarvikTeamMember>& ms) {
        std::vector<std::string> out;
        for (const auto& m : ms)
            out.push_back(m.id);
        return out;
    };
    EXPECT_EQ(ids(team.workers()), (std::vector<std::string>{"w1", "w2"}));
    // The role lists go by entry and not by agent, so "w1" is here as well as among the workers.
    EXPECT_EQ(ids(team.reviewers()), (std::vector<std::string>{"r1", "w1", "r2"}));
    EXPECT_TRUE(mayDelegate(Role::leader) && mayDecide(Role::leader));
    EXPECT_FALSE(mayDelegate(Role::member) || mayDecide(Role::member) || mayDelegate(Role::reviewer) ||
                 mayDecide(Role::reviewer));
}

TEST(Team, BuiltInTeamsAreSoundAndMadeAfresh)
{
    const tarvik::ManualClock clock(tarvik::Date{1000});
    const auto first = TarvikTeams::builtIn(clock);
    // The second set uses the default clock, so its dates differ from the fixed one as well as its
    // ids.
    const auto second = TarvikTeams::builtIn();
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_TRUE(first[i].problems().empty()) << first[i].name;
        EXPECT_EQ(first[i].created, tarvik::Date{1000});
        EXPECT_NE(first[i].id, second[i].id);
        // Id and date are new on each call, so they are copied across before comparing; everything
        // else must be equal.
        TarvikTeam same = second[i];
        same.id = first[i].id;
        same.created = first[i].created;
        EXPECT_EQ(same, first[i]);
    }
    EXPECT_EQ(first[1].name, "Brand");
    EXPECT_EQ(first[1].concurrency, 2);
    EXPECT_EQ(first[2].member("copywriter")->here_for, "Writes it");
    // The missing ids come back in the team's order, whatever the order of the known ones.
    EXPECT_EQ(TarvikTeams::missingMembers(first[3], {"research-agent", "data-analyst"}),
              (std::vector<std::string>{"literature-researcher", "scientific-writer"}));
    // Somebody listed twice is reported twice, because the members are not reduced to distinct
    // ids.
    EXPECT_EQ(TarvikTeams::missingMembers(teamOf({{"a", Role::member, ""}, {"a", Role::member, ""}}), {}),
              (std::vector<std::string>{"a", "a"}));
}

TEST(Team, JsonWritesEveryKeyAndReadsLeniently)
{
    const TarvikTeam team = teamOf(
        {{"lead", Role::leader, "Decides"}, {"hand", Role::member, ""}, {"eye", Role::reviewer, "Checks"}});
    EXPECT_EQ(kit::roundTrip(team), team);
    // Empty strings and lists are written too, in a fixed key order, so a reader can count on
    // finding each key.
    EXPECT_EQ(kit::write(TarvikTeam{uuid(2), "", "", {}, {}, 1, {}}).dump(),
              R"({"id":"00000000-0000-4000-8000-000000000002","name":"","goal":"","members":[],"shared":[],)"
              R"("concurrency":1,"created":0.0})");

    const tarvik::ManualClock clock(tarvik::Date{42});
    // Decoding is called directly here so that a clock can be passed in; a team without a creation
    // date takes its date from it.
    const auto lenient = [&](std::string_view text) {
        return tarvik::json::Coding<TarvikTeam>::decode(tarvik::json::parse(text), {}, clock);
    };
    const TarvikTeam empty = lenient("{}");
    EXPECT_EQ(empty.name, "Team");
    EXPECT_EQ(empty.goal, "");
    EXPECT_TRUE(empty.members.empty() && empty.shared.empty());
    EXPECT_EQ(empty.concurrency, 3);
    EXPECT_EQ(empty.created, tarvik::Date{42});
    // A missing id is replaced by a new one, so reading the same text twice gives two different
    // teams.
    EXPECT_NE(empty.id, lenient("{}").id);

    // A value of the wrong type or a null gets the same default as a missing key, and does not
    // make the read fail.
    EXPECT_EQ(lenient(R"({"concurrency":"four","name":null})").concurrency, 3);
    EXPECT_EQ(lenient(R"({"name":null})").name, "Team");
    // The unknown role "boss" empties the whole member list, including the valid first entry. An
    // empty name and a concurrency of -1 have the right type, so they are kept, and the second is
    // left for problems() to report.
    const TarvikTeam kept = lenient(R"({"name":"","concurrency":-1,"goal":"g","shared":["x"],)"
                                    R"("members":[{"id":"a","role":"leader","here_for":""},)"
                                    R"({"id":"b","role":"boss","here_for":""}]})");
    EXPECT_EQ(kept.name, "");
    EXPECT_EQ(kept.concurrency, -1);
    EXPECT_EQ(kept.goal, "g");
    EXPECT_EQ(kept.shared, std::vector<std::string>{"x"});
    EXPECT_TRUE(kept.members.empty());
    EXPECT_EQ(kept.problems().back(), "It is set to run nobody at a time.");
    // Leniency stops at the top level: text that is not an object still throws.
    EXPECT_THROW(lenient("[]"), tarvik::json::DecodeError);

    // On its own a member is strict. The purpose key must be present even when empty, and role
    // names are compared with case.
    EXPECT_EQ(kit::readFailure<TarvikTeamMember>(R"({"id":"a","role":"member"})").path, "here_for");
    EXPECT_EQ(kit::readFailure<TarvikTeamMember>(R"({"id":"a","role":"Member","here_for":""})").path, "role");
}

// The sender is "planner" and the team is 1 unless a test changes the fields afterwards. The half
// second in the date lets the round trip notice a loss of fractions.
TarvikHandoff handoff(std::vector<std::string> done, std::vector<std::string> remaining,
                      std::vector<std::string> assumptions, std::vector<std::string> artifacts,
                      std::string summary = "Wrote the plan.", std::string to = "writer")
{
    return {uuid(10),
            uuid(1),
            "planner",
            std::move(to),
            uuid(20),
            std::move(summary),
            std::move(done),
            std::move(remaining),
            std::move(assumptions),
            std::move(artifacts),
            tarvik::Date{5.5}};
}

TEST(Handoff, BriefBlocks)
{
    // Blocks are separated by a blank line, and an empty list drops its block with the heading.
    // The summary is kept even when empty, which is why four line breaks follow each other in the
    // second case. Items are copied untrimmed: " b " becomes a dash, two spaces and b. The request
    // to verify belongs to the assumptions block alone.
    const struct {
        const char* name;
        TarvikHandoff handoff;
        std::string brief;
    } cases[] = {
        {"summary only", handoff({}, {}, {}, {}), "planner handed this to you.\n\nWrote the plan."},
        {"empty summary", handoff({"outline"}, {}, {}, {}, ""),
         "planner handed this to you.\n\n\n\nAlready done:\n- outline"},
        {"one assumption", handoff({}, {}, {"the audience reads English"}, {}),
         "planner handed this to you.\n\nWrote the plan.\n\nAssumed, not checked:\n- the audience reads English\n"
         "If any of these matter to your part, verify them."},
        {"empty item", handoff({}, {""}, {}, {}), "planner handed this to you.\n\nWrote the plan.\n\nLeft to do:\n- "},
        {"all four in order", handoff({"a", " b "}, {"c"}, {"d"}, {"plan.md", "notes.md"}),
         "planner handed this to you.\n\nWrote the plan.\n\nAlready done:\n- a\n-  b \n\nLeft to do:\n- c\n\n"
         "Assumed, not checked:\n- d\nIf any of these matter to your part, verify them.\n\n"
         "Passed to you:\n- plan.md\n- notes.md"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.handoff.brief(), c.brief) << c.name;
}

TEST(Handoff, ReadableArtifactsAreSharedPlusWhatWasHandedToTheAgent)
{
    TarvikTeam team = teamOf({{"writer", Role::member, ""}});
    // The result is sorted and free of duplicates. Sorting goes by bytes, so the capital in
    // "Zebra" puts it before "apple", and "é.md" below comes last because its first UTF-8 byte is
    // above the ASCII range.
    team.shared = {"map", "Zebra", "map", "apple"};
    EXPECT_EQ(TarvikTeams::readable("writer", team, {}), (std::vector<std::string>{"Zebra", "apple", "map"}));

    // This handoff carries another team's id but is addressed to the writer, and its artifacts are
    // expected: the receiver decides.
    TarvikHandoff otherTeam = handoff({}, {}, {}, {"é.md", "map"});
    otherTeam.teamID = uuid(99);
    // Sending something does not make it readable for the sender through this list, so "own.md"
    // must not show up; neither must "x.md", which went to somebody else.
    TarvikHandoff fromWriter = handoff({}, {}, {}, {"own.md"}, "", "planner");
    fromWriter.from = "writer";
    const std::vector<TarvikHandoff> handed{handoff({}, {}, {}, {"b.md"}), otherTeam, fromWriter,
                                            handoff({}, {}, {}, {"b.md"}),
                                            handoff({}, {}, {}, {"x.md"}, "", "someone else")};
    EXPECT_EQ(TarvikTeams::readable("writer", team, handed),
              (std::vector<std::string>{"Zebra", "apple", "b.md", "map", "é.md"}));
}

TEST(Handoff, JsonRoundTripsAndIsStrict)
{
    const TarvikHandoff full = handoff({"a"}, {"b"}, {"c"}, {"d"});
    EXPECT_EQ(kit::roundTrip(full), full);
    tarvik::json::Value json = kit::write(full);
    // The id is written first, so the key order holds for handoffs too.
    EXPECT_EQ(json.begin().key(), "id");
    // Unlike a team, a handoff gets no defaults: a missing list is an error, and so is a null
    // summary below.
    json.erase("assumptions");
    EXPECT_EQ(kit::readFailure<TarvikHandoff>(json.dump()).kind, tarvik::json::DecodeError::Kind::keyNotFound);
    json = kit::write(full);
    json["summary"] = nullptr;
    EXPECT_EQ(kit::readFailure<TarvikHandoff>(json.dump()).path, "summary");
}

TarvikDisagreement disagreement(std::vector<TarvikDisagreement::Position> positions, std::string about = "colour")
{
    return {uuid(30), uuid(1), std::move(about), std::move(positions)};
}

TEST(Disagreement, ResolvedByEvidenceThenLeaderThenThePerson)
{
    using R = TarvikResolution;
    // There are two leaders, and "boss" comes first, so the decision falls to that one.
    const TarvikTeam led = teamOf(
        {{"w", Role::member, ""}, {"boss", Role::leader, ""}, {"second", Role::leader, ""}, {"v", Role::reviewer, ""}});
    const TarvikTeam leaderless = teamOf({{"w", Role::member, ""}, {"v", Role::member, ""}});
    const std::string tradeOff =
        "Both are backed by evidence, which usually means this is a trade-off rather than a mistake. ";
    // The number of positions with evidence decides. Exactly one wins, even against the leader's
    // own view, and its first two items are quoted, so "log" is left out. Two or more go to the
    // person with the trade-off sentence in front. With none the first leader decides, and without
    // a leader the person is asked.
    const struct {
        const char* name;
        TarvikDisagreement disagreement;
        // Held by reference, so both teams have to outlive this table.
        const TarvikTeam& team;
        TarvikResolution resolution;
    } cases[] = {
        {"no positions, a leader", disagreement({}), led, R::leaderDecided("boss")},
        {"no positions, no leader", disagreement({}), leaderless, R::askThePerson("colour")},
        {"one backed by three", disagreement({{"w", "blue", {"survey", "test", "log"}}, {"boss", "red", {}}}), led,
         R::evidence("w", "only w showed anything: survey; test")},
        {"one backed by one", disagreement({{"v", "red", {"survey"}}}), leaderless,
         R::evidence("v", "only v showed anything: survey")},
        {"an empty evidence text counts", disagreement({{"v", "red", {""}}, {"w", "blue", {}}}), led,
         R::evidence("v", "only v showed anything: ")},
        {"two backed", disagreement({{"v", "red", {"a"}}, {"w", "blue", {"b"}}}), led,
         R::askThePerson(tradeOff + "colour")},
        {"three backed, empty about",
         disagreement({{"v", "red", {"a"}}, {"w", "blue", {"b"}}, {"x", "green", {"c"}}}, ""), led,
         R::askThePerson(tradeOff)},
        {"unbacked, the leader decides", disagreement({{"v", "red", {}}, {"w", "blue", {}}}), led,
         R::leaderDecided("boss")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikDisagreements::resolve(c.disagreement, c.team), c.resolution) << c.name;
}

TEST(Disagreement, JsonRoundTripsAndIsStrict)
{
    const TarvikDisagreement d = disagreement({{"v", "red", {"a", "b"}}, {"w", "blue", {}}});
    EXPECT_EQ(kit::roundTrip(d), d);
    // A position without evidence still writes the key as an empty list, and the read below fails
    // without it.
    EXPECT_EQ(kit::write(d.positions[1]).dump(), R"({"agentID":"w","says":"blue","evidence":[]})");
    // The path leads through the list to the missing key, so the strictness reaches into nested
    // positions.
    EXPECT_EQ(kit::readFailure<TarvikDisagreement>(
                  R"({"id":"00000000-0000-4000-8000-000000000030","teamID":"00000000-0000-4000-8000-000000000001",)"
                  R"("about":"x","positions":[{"agentID":"v","says":"red"}]})")
                  .path,
              "positions[0].evidence");
}

} // namespace team_tests
