/*
 * Pins the rules for people and agents who share a room: member lookups, strict JSON reading, the
 * table of task moves, inviting, accepting, moving, proposing a team and recording a decision. The
 * helpers build small records around "room-1", and the rules take them as arguments and return new
 * values or a variant that holds either a refusal or a result. Tests of refusal order pass input
 * that breaks more than one condition, so the reported refusal shows which check comes first.
 * Dates and new ids are passed in, which lets whole records be compared.
 */
#include "TarvikKit/Rules/RoomRules.hpp"
#include "TarvikPlatform/DecodeError.hpp"

#include "../KitTesting.hpp"

namespace room_tests {

using S = TarvikTaskStatus;
using Strings = std::vector<std::string>;

// The display name is made from the id, so "Name of bob" in an expected text shows that the name
// was used and not the id.
TarvikMember human(std::string id)
{
    return {id, TarvikMemberKind::human, "Name of " + id, std::nullopt, tarvik::Date{}};
}

TarvikMember agent(std::string id, std::optional<TarvikAgentRole> role = TarvikAgentRole::engineer)
{
    return {id, TarvikMemberKind::agent, "Agent " + id, role, tarvik::Date{}};
}

// Member order matters to the tests: team proposals take "eng-1" before "eng-2" because it stands
// earlier in the list.
TarvikRoom room()
{
    TarvikRoom r{"room-1", "Studio",      std::nullopt, {human("ada"), agent("eng-1"), human("bob"), agent("eng-2")},
                 {},       tarvik::Date{}};
    // This article bears on agents who invite. An invitation by the human "ada" is still sent at
    // once, while one by "eng-1" waits for approval.
    r.constitution.articles.push_back(
        {"a1", "Invitations need a person",
         TarvikArticleRule{TarvikArticleRule::RequireApproval{TarvikCapability::inviteAgents}}});
    return r;
}

// The room id must equal that of the invitations used with this task, since accepting compares the
// two. Owner, reviewers, dependencies and approver stay at their defaults.
TarvikTask task(std::string id, S status = S::proposed)
{
    return {.id = std::move(id), .roomID = "room-1", .title = "Title", .intent = "Intent", .status = status};
}

TEST(RoomRecords, LookupsScanMembersInOrder)
{
    TarvikRoom r = room();
    // A duplicate id with the other kind: `member` returns the first match, while `agents` still
    // lists this second entry.
    r.members.push_back({"ada", TarvikMemberKind::agent, "Second Ada", std::nullopt, tarvik::Date{}});
    EXPECT_EQ(r.member("ada")->displayName, "Name of ada");
    // Ids are compared with their case.
    EXPECT_FALSE(r.member("ADA"));
    Strings split;
    for (const auto& m : r.humans())
        split.push_back(m.id);
    for (const auto& m : r.agents())
        split.push_back(m.id);
    // People come first, then agents, each group in member order; the last "ada" is the duplicate
    // added above.
    EXPECT_EQ(split, (Strings{"ada", "bob", "eng-1", "eng-2", "ada"}));
    EXPECT_TRUE(TarvikRoom{}.humans().empty());
    EXPECT_FALSE(TarvikRoom{}.member(""));
}

TEST(RoomRecords, ReadStrictlyAndLeaveAbsentOptionalsOut)
{
    // The closing brace is left off so that a case can add a `role` key before it closes the
    // object.
    const std::string member = R"({"id":"m","kind":"agent","displayName":"M","joinedAt":1.5)";
    const std::string roomStart = R"({"id":"r","name":"R","members":[)";
    const std::string roomEnd = R"(],"constitution":{"articles":[]},"createdAt":0})";
    // Key order counts here, because the dumped task is compared with this text character by
    // character. The cases that cut a key out pass `replace` its length with value and comma:
    // `"reworks":2,` is 12 characters and `"decisions":[],` is 15.
    const std::string taskText =
        R"({"id":"t","roomID":"r","title":"T","intent":"I","reviewers":[],"status":"review","dependencies":[],"decisions":[],"reworks":2,"createdAt":0.5})";
    const std::string invitation =
        R"({"id":"i","roomID":"r","invited":"a","invitedBy":"b","note":"","state":"pending","at":0.5})";
    // `read` runs later, in the loop below, so the lambdas may refer to the local texts, which
    // outlive them.
    struct Case {
        const char* name;
        std::function<void()> read;
        bool reads;
    };
    const auto roomWith = [&](std::string members) { return roomStart + members + roomEnd; };
    const Case cases[] = {
        {"member without role", [&] { kit::read<TarvikMember>(member + "}"); }, true},
        {"member with null role", [&] { kit::read<TarvikMember>(member + R"(,"role":null})"); }, true},
        {"member with unknown role", [&] { kit::read<TarvikRoom>(roomWith(member + R"(,"role":"boss"})")); }, false},
        {"member kind robot",
         [&] { kit::read<TarvikRoom>(roomWith(R"({"id":"m","kind":"robot","displayName":"M","joinedAt":0})")); },
         false},
        {"room without constitution",
         [&] { kit::read<TarvikRoom>(R"({"id":"r","name":"R","members":[],"createdAt":0})"); }, false},
        {"room with lower-case project",
         [&] {
             // A lower-case project id is accepted but written back in upper case, so this text
             // does not survive a round trip unchanged.
             const auto r = kit::read<TarvikRoom>(
                 R"({"id":"r","name":"R","projectID":"0a1b2c3d-0000-4000-8000-00000000000f","members":[],"constitution":{"articles":[]},"createdAt":0})");
             EXPECT_EQ(tarvik::json::dump(tarvik::json::encode(r)).find("0A1B2C3D-0000-4000-8000-00000000000F") !=
                           std::string::npos,
                       true);
         },
         true},
        {"room with a bad project id",
         [&] {
             // An optional that is present but malformed is an error; it is not read as absent.
             kit::read<TarvikRoom>(
                 R"({"id":"r","name":"R","projectID":"nope","members":[],"constitution":{"articles":[]},"createdAt":0})");
         },
         false},
        {"task without owner and approver", [&] { kit::read<TarvikTask>(taskText); }, true},
        {"task without reworks",
         [&] { kit::read<TarvikTask>(std::string(taskText).replace(taskText.find(R"("reworks":2,)"), 12, "")); },
         false},
        {"task without decisions",
         [&] { kit::read<TarvikTask>(std::string(taskText).replace(taskText.find(R"("decisions":[],)"), 15, "")); },
         false},
        {"task status finished",
         [&] { kit::read<TarvikTask>(std::string(taskText).replace(taskText.find("review"), 6, "finished")); }, false},
        {"invitation without task", [&] { kit::read<TarvikInvitation>(invitation); }, true},
        {"invitation state lost",
         [&] { kit::read<TarvikInvitation>(std::string(invitation).replace(invitation.find("pending"), 7, "lost")); },
         false},
    };
    // A case that must fail has to throw `DecodeError` itself; another exception type fails the
    // test too.
    for (const Case& c : cases) {
        if (c.reads)
            EXPECT_NO_THROW(c.read()) << c.name;
        else
            EXPECT_THROW(c.read(), tarvik::json::DecodeError) << c.name;
    }
    // Absent optionals are no key at all; an empty note stays an empty text.
    const auto dumped = [](const auto& value) { return tarvik::json::dump(tarvik::json::encode(value)); };
    // A null role goes in and no role key comes out, so null and absent are the same after
    // reading.
    EXPECT_EQ(dumped(kit::read<TarvikMember>(member + R"(,"role":null})")), member + "}");
    EXPECT_EQ(dumped(kit::read<TarvikTask>(taskText)), taskText);
    EXPECT_EQ(dumped(kit::read<TarvikInvitation>(invitation)), invitation);
}

TEST(TaskStatus, CanMoveFollowsTheWholeTable)
{
    // Rows: from, in declaration order; columns: to, in declaration order.
    const char* table[] = {
        "-Y-----YY", // proposed
        "--Y----YY", // accepted
        "---Y---YY", // planning
        "----Y--YY", // working
        "---Y-Y-YY", // review
        "------YYY", // approved
        "---------", // done
        "---------", // abandoned
        "-YYY---Y-", // blocked
    };
    // The row is picked by `from` and the column by `to`: in "---Y-Y-YY" a task in review may go
    // to working, approved, abandoned or blocked. No row has a Y in its own column, so staying put
    // is not a move. A new status needs a new row and a new column at the same position, or the
    // loop reads past the table.
    for (std::size_t from = 0; from < allTaskStatuses.size(); ++from)
        for (std::size_t to = 0; to < allTaskStatuses.size(); ++to)
            EXPECT_EQ(canMove(allTaskStatuses[from], allTaskStatuses[to]), table[from][to] == 'Y')
                << tarvik::rawName(allTaskStatuses[from]) << " to " << tarvik::rawName(allTaskStatuses[to]);
    // The terminal statuses are the two whose rows above hold no Y. Blocked is not one of them, as
    // it has ways back.
    Strings terminal;
    for (const S status : allTaskStatuses)
        if (isTerminal(status))
            terminal.emplace_back(tarvik::rawName(status));
    EXPECT_EQ(terminal, (Strings{"done", "abandoned"}));
}

TEST(RoomRules, InviteRefusesInOrder)
{
    using R = TarvikInviteRefusal;
    const TarvikRoom r = room();
    const auto t = task("t-1");
    const std::vector<TarvikInvitation> existing{
        {"x1", "room-9", "t-1", "bob", "ada", "", TarvikInvitationState::pending, {}},
        {"x2", "room-1", "t-1", "eng-1", "ada", "", TarvikInvitationState::declined, {}},
        {"x3", "room-1", std::nullopt, "eng-2", "ada", "", TarvikInvitationState::pending, {}},
    };
    // An empty result means "not refused", which covers both a sent invitation and one that waits
    // for approval; the two are told apart by comparing the whole result elsewhere.
    const auto refusal = [&](std::string invitee, std::string by, std::optional<TarvikTask> on) {
        const auto result = TarvikRoomRules::invite(invitee, by, r, on, "note", existing, {}, "new", tarvik::Date{});
        const auto* refused = std::get_if<TarvikInviteResult::Refused>(&result.value);
        return refused ? std::optional(refused->refusal) : std::nullopt;
    };
    // Both ids are unknown here, and the inviter is the one reported. The next line keeps a known
    // inviter, so the invitee's absence shows.
    EXPECT_EQ(refusal("nobody", "stranger", t), (R{R::InviterNotInRoom{"stranger"}}));
    EXPECT_EQ(refusal("nobody", "ada", t), (R{R::InviteeNotInRoom{"nobody"}}));
    // "ada" is in the room, so both membership checks pass before the self-invitation is refused.
    EXPECT_EQ(refusal("ada", "ada", t), (R{R::CannotInviteSelf{}}));
    // Pending counts whatever its room; declined does not; no task blocks only no task.
    EXPECT_EQ(refusal("bob", "ada", t), (R{R::AlreadyInvited{"bob"}}));
    EXPECT_EQ(refusal("eng-1", "ada", t), std::nullopt);
    EXPECT_EQ(refusal("eng-2", "ada", t), std::nullopt);
    EXPECT_EQ(refusal("eng-2", "ada", std::nullopt), (R{R::AlreadyInvited{"eng-2"}}));
    // An agent nobody vouched for holds no grant to invite.
    EXPECT_EQ(refusal("bob", "eng-1", std::nullopt),
              (R{R::GuardRefused{{TarvikRefusal::NotGranted{TarvikCapability::inviteAgents}}}}));

    // Comparing the whole record shows where each part comes from: the room id from the room, the
    // task id from the task, the id and date from the last two arguments. The declined "x2" for
    // the same person and task does not stand in the way.
    const auto sent = TarvikRoomRules::invite("eng-1", "ada", r, t, "note", existing, {}, "new", tarvik::Date{9});
    EXPECT_EQ(sent, (TarvikInviteResult{TarvikInviteResult::Sent{
                        {"new", "room-1", "t-1", "eng-1", "ada", "note", TarvikInvitationState::pending, {9}}}}));
}

TEST(RoomRules, AnAgentInviterIsAskedAboutWithTheRoomsConstitution)
{
    TarvikRoom r = room();
    TarvikAgentConfig config;
    // The identity matches the key "eng-1" under which `ask` passes the agent in.
    config.identity.id = "eng-1";
    const TarvikAgent granted{
        config, TarvikAgentGrant({{TarvikCapability::inviteAgents, TarvikPermission::allowed}}), {}, true};
    // Differs from `granted` in its grant alone, so a different outcome comes from the missing
    // permission.
    const TarvikAgent ungranted{config, TarvikAgentGrant(), {}, true};
    const auto ask = [&](const TarvikAgent& who) {
        return TarvikRoomRules::invite("bob", "eng-1", r, std::nullopt, "n", {}, {{"eng-1", who}}, "i", tarvik::Date{});
    };
    // The same record is expected whether the invitation is sent or waits for approval; the result
    // type tells these apart, not the invitation's state.
    const TarvikInvitation pending{"i", "room-1", std::nullopt, "bob", "eng-1", "n", TarvikInvitationState::pending,
                                   {}};
    EXPECT_EQ(
        ask(granted),
        (TarvikInviteResult{TarvikInviteResult::NeedsApproval{{TarvikApprovalReason::Constitution{"a1"}}, pending}}));
    // A missing grant is a refusal even though the article is in force: the constitution can ask
    // for approval of what is granted, but does not stand in for the grant.
    EXPECT_TRUE(std::holds_alternative<TarvikInviteResult::Refused>(ask(ungranted).value));
    // `ask` holds the room by reference, so clearing the articles changes what its next call sees.
    r.constitution.articles.clear();
    EXPECT_EQ(ask(granted), (TarvikInviteResult{TarvikInviteResult::Sent{pending}}));
}

TEST(RoomRules, AcceptActsOnlyOnAPendingInvitationToThisTask)
{
    const TarvikInvitation invitation{"i", "room-1", "t-1", "eng-1", "ada", "", TarvikInvitationState::pending, {}};
    // The task has no owner yet, so the invited agent becomes its owner and the status goes from
    // proposed to accepted.
    auto first = TarvikRoomRules::accept(invitation, task("t-1"));
    EXPECT_EQ(first.invitation.state, TarvikInvitationState::accepted);
    EXPECT_EQ(first.task.owner, "eng-1");
    EXPECT_EQ(first.task.status, S::accepted);
    TarvikInvitation second = invitation;
    second.invited = "bob";
    // The task now has an owner, so "bob" joins as a reviewer. Accepting twice checks that he is
    // listed once and that the owner stays.
    auto again = TarvikRoomRules::accept(second, first.task);
    again = TarvikRoomRules::accept(second, again.task);
    EXPECT_EQ(again.task.reviewers, Strings{"bob"});
    EXPECT_EQ(again.task.owner, "eng-1");
    // A task already past acceptance keeps its status; accepting does not pull it back from
    // working to accepted.
    EXPECT_EQ(TarvikRoomRules::accept(invitation, task("t-1", S::working)).task.status, S::working);

    // An invitation that does not apply is no error: both records come back as they went in.
    const auto unchanged = [&](TarvikInvitation other) {
        const auto result = TarvikRoomRules::accept(other, task("t-1"));
        EXPECT_EQ(result.invitation, other);
        EXPECT_EQ(result.task, task("t-1"));
    };
    for (const auto state :
         {TarvikInvitationState::declined, TarvikInvitationState::withdrawn, TarvikInvitationState::accepted}) {
        TarvikInvitation other = invitation;
        other.state = state;
        unchanged(other);
    }
    TarvikInvitation otherTask = invitation;
    otherTask.taskID = "t-2";
    unchanged(otherTask);
    // An invitation without a task does not match a task either.
    otherTask.taskID = std::nullopt;
    unchanged(otherTask);
    TarvikInvitation otherRoom = invitation;
    // The task id still matches, so the room id alone makes the invitation not apply.
    otherRoom.roomID = "room-2";
    unchanged(otherRoom);
    EXPECT_EQ(TarvikRoomRules::decline(invitation).state, TarvikInvitationState::declined);
}

TEST(RoomRules, MoveRefusesInOrderAndCountsReworks)
{
    using R = TarvikMoveRefusal;
    // `siblings` is where the ids in a task's dependencies are looked up; by default it is empty,
    // so no dependency is found.
    const auto refusal = [](const TarvikTask& t, S to, const TarvikMember& by, std::vector<TarvikTask> siblings = {}) {
        const auto result = TarvikRoomRules::move(t, to, by, siblings, tarvik::Date{});
        const auto* refused = std::get_if<TarvikMoveResult::Refused>(&result.value);
        return refused ? std::optional(refused->refusal) : std::nullopt;
    };
    // Review is a useful start: the table allows working and approved from here but not done, so
    // both legal and illegal moves can be tried.
    TarvikTask owned = task("t", S::review);
    owned.owner = "eng-1";
    owned.dependencies = {"d1", "d2"};
    EXPECT_EQ(refusal(owned, S::done, human("ada")), (R{R::IllegalTransition{S::review, S::done}}));
    // The move is legal and "eng-1" owns the task, yet an agent may not approve.
    EXPECT_EQ(refusal(owned, S::approved, agent("eng-1")), (R{R::OnlyAHumanApproves{}}));
    // "eng-2" is neither owner nor reviewer. The same move by the human "ada", who is not on the
    // task either, gets as far as the dependency check below.
    EXPECT_EQ(refusal(owned, S::working, agent("eng-2")), (R{R::NotOnThisTask{"eng-2"}}));
    // While a task is only proposed, an agent who is not on it may accept or abandon it.
    EXPECT_EQ(refusal(task("p"), S::accepted, agent("eng-2")), std::nullopt);
    EXPECT_EQ(refusal(task("p"), S::abandoned, agent("eng-2")), std::nullopt);
    // Planning to working is legal in the table, but work cannot start on a task nobody owns.
    EXPECT_EQ(refusal(task("p", S::planning), S::working, human("ada")), (R{R::NoOwnerYet{}}));
    // Approved is not enough for a dependency; it has to be done. "d1" passes and "d2" is named.
    EXPECT_EQ(refusal(owned, S::working, human("ada"), {task("d1", S::done), task("d2", S::approved)}),
              (R{R::DependencyUnfinished{"d2"}}));
    // A dependency that is not among the siblings counts as unfinished.
    EXPECT_EQ(refusal(owned, S::working, human("ada"), {task("d1", S::done)}), (R{R::DependencyUnfinished{"d2"}}));

    // `std::get` throws when the move was refused, so an unexpected refusal fails the test.
    const auto moved = [](const TarvikMoveResult& result) {
        return std::get<TarvikMoveResult::Moved>(result.value).task;
    };
    // Going from review back to working is what counts as a rework: 0 becomes 1.
    const TarvikTask back = moved(TarvikRoomRules::move(owned, S::working, agent("eng-1"),
                                                        {task("d1", S::done), task("d2", S::done)}, tarvik::Date{}));
    EXPECT_EQ(back.reworks, 1);
    EXPECT_EQ(back.status, S::working);
    // A person may approve a task of their own.
    owned.owner = "ada";
    // The siblings are empty although "d1" and "d2" are still listed, so approval does not wait
    // for dependencies. It adds no rework either.
    const TarvikTask approved = moved(TarvikRoomRules::move(owned, S::approved, human("ada"), {}, tarvik::Date{}));
    EXPECT_EQ(approved.approvedBy, "ada");
    EXPECT_EQ(approved.reworks, 0);
}

TEST(RoomRules, ProposalsAndDecisions)
{
    TarvikRoom r = room();
    r.members.push_back(agent("qa-1", TarvikAgentRole::qa));
    // An agent without a role is left out of the proposal, even when an engineer is still wanted.
    r.members.push_back(agent("none", std::nullopt));
    const auto proposal = TarvikRoomRules::proposeTeam("T",
                                                       {{TarvikAgentRole::engineer, "a"},
                                                        {TarvikAgentRole::qa, "b"},
                                                        {TarvikAgentRole::engineer, "c"},
                                                        {TarvikAgentRole::engineer, "d"}},
                                                       r);
    using Suggestion = TarvikTeamProposal::Suggestion;
    // Each member is used once: the first two engineer places take "eng-1" and "eng-2" in member
    // order, and the third stays empty. Its role is then listed as missing.
    EXPECT_EQ(proposal, (TarvikTeamProposal{"T",
                                            {Suggestion{TarvikAgentRole::engineer, "eng-1", "a"},
                                             Suggestion{TarvikAgentRole::qa, "qa-1", "b"},
                                             Suggestion{TarvikAgentRole::engineer, "eng-2", "c"},
                                             Suggestion{TarvikAgentRole::engineer, std::nullopt, "d"}},
                                            {TarvikAgentRole::engineer}}));
    // The two share a role but differ in member and reason, so the id cannot tell apart two
    // suggestions for one role.
    EXPECT_EQ(proposal.suggestions[0].id(), proposal.suggestions[3].id());

    // The task is done but has no approver, and so gives no decision.
    TarvikTask finished = task("t", S::done);
    EXPECT_FALSE(TarvikRoomRules::decision(finished, "d", "T", "W", {}, {}, {}, r, tarvik::Date{}));
    finished.status = S::approved;
    finished.approvedBy = "ada";
    finished.owner = "bob";
    // Covers a reviewer who is also the owner, one who is not in the room, and an ordinary one.
    finished.reviewers = {"bob", "stranger", "eng-1"};
    const auto decided = TarvikRoomRules::decision(finished, "d", "T", "W", {"alt"}, {"c"}, {"comp"}, r, {42});
    ASSERT_TRUE(decided);
    // The consequences start with the one passed in, then the owner, then the reviewers in order.
    // "bob" shows up twice, as owner and as reviewer, and "stranger" is skipped because the room
    // has no such member.
    EXPECT_EQ(*decided, (TarvikDecision{"d",
                                        "T",
                                        TarvikDecisionStatus::active,
                                        std::nullopt,
                                        {42},
                                        "W",
                                        {"alt"},
                                        {"c", "Worked on by Name of bob.", "Worked on by Name of bob.",
                                         "Worked on by Agent eng-1."},
                                        {"comp"},
                                        TarvikProvenance::stated({42}, std::nullopt)}));
    finished.status = S::working;
    // The approver is still set, so it is the working status that stops the decision.
    EXPECT_FALSE(TarvikRoomRules::decision(finished, "d", "T", "W", {}, {}, {}, r, tarvik::Date{}));
}

} // namespace room_tests
