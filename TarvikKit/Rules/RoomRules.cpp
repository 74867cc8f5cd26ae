/*
 * Decides who may invite whom, what accepting does to a task, which status moves are allowed, who
 * could fill a team's roles and when a task yields a decision. The functions leave their arguments
 * alone and return new values, so nothing takes effect until the caller stores the result. An
 * accepted invitation gives its task an owner or a reviewer, and `move` later checks agents
 * against those two fields. A move to approved records who approved, and `decision` gives nothing
 * without that record.
 */
#include "TarvikKit/Rules/RoomRules.hpp"

#include <algorithm>
#include <set>

// Membership, self-invitation and duplicates are checked before the inviter's kind matters, so
// people and agents meet the same first refusals; only agents go on to the guard.
TarvikInviteResult TarvikRoomRules::invite(const std::string& invitee, const std::string& by, const TarvikRoom& room,
                                           const std::optional<TarvikTask>& task, const std::string& note,
                                           const std::vector<TarvikInvitation>& existing,
                                           const std::map<std::string, TarvikAgent>& agents, const std::string& id,
                                           tarvik::Date at)
{
    using R = TarvikInviteRefusal;
    const auto refused = [](auto refusal) { return TarvikInviteResult{TarvikInviteResult::Refused{{refusal}}}; };
    const auto inviter = room.member(by);
    if (!inviter)
        return refused(R::InviterNotInRoom{by});
    if (!room.member(invitee))
        return refused(R::InviteeNotInRoom{invitee});
    if (invitee == by)
        return refused(R::CannotInviteSelf{});
    const std::optional<std::string> taskID = task ? std::optional(task->id) : std::nullopt;
    // Only a pending invitation blocks a new one, so a member who declined can be asked again. Two
    // empty task ids compare equal: a pending general invitation blocks a second general one, but
    // not one for a particular task.
    const bool pending = std::ranges::any_of(existing, [&](const TarvikInvitation& invitation) {
        return invitation.state == TarvikInvitationState::pending && invitation.invited == invitee &&
               invitation.taskID == taskID;
    });
    if (pending)
        return refused(R::AlreadyInvited{invitee});
    TarvikInvitation invitation{id, room.id, taskID, invitee, by, note, TarvikInvitationState::pending, at};
    // A person needs no grant, so the guard is not asked.
    if (inviter->kind == TarvikMemberKind::human)
        return {TarvikInviteResult::Sent{std::move(invitation)}};
    const auto agent = agents.find(by);
    if (agent == agents.end())
        return refused(R::GuardRefused{{TarvikRefusal::NotGranted{TarvikCapability::inviteAgents}}});
    const TarvikGuardDecision decided = TarvikRuntimeGuard::decide({by, TarvikCapability::inviteAgents, note, {}, {}},
                                                                   agent->second, room.constitution, {}, {});
    // The invitation comes back complete beside the reason, but as NeedsApproval and not as Sent,
    // so the caller has to tell the two apart.
    if (const auto* needs = std::get_if<TarvikGuardDecision::NeedsApproval>(&decided.value))
        return {TarvikInviteResult::NeedsApproval{needs->reason, std::move(invitation)}};
    if (const auto* no = std::get_if<TarvikGuardDecision::Refused>(&decided.value))
        return refused(R::GuardRefused{no->refusal});
    // Every guard outcome other than the two above ends here, so a new alternative in
    // TarvikGuardDecision would count as permission unless it gets its own branch.
    return {TarvikInviteResult::Sent{std::move(invitation)}};
}

// A general invitation has no task id and an empty optional equals no string, so it never matches
// a task here.
bool TarvikRoomRules::accepts(const TarvikInvitation& invitation, const TarvikTask& task)
{
    return invitation.state == TarvikInvitationState::pending && invitation.roomID == task.roomID &&
           invitation.taskID == task.id;
}

TarvikRoomRules::Accepted TarvikRoomRules::accept(const TarvikInvitation& invitation, const TarvikTask& task)
{
    Accepted result{invitation, task};
    if (!accepts(invitation, task))
        return result;
    result.invitation.state = TarvikInvitationState::accepted;
    // An owned task keeps its owner; the newcomer joins the reviewers, and the search keeps an id
    // already there from being added twice.
    if (task.owner) {
        if (std::ranges::find(task.reviewers, invitation.invited) == task.reviewers.end())
            result.task.reviewers.push_back(invitation.invited);
    } else {
        // The first to accept owns the task. With two members invited to an unowned task, the
        // second becomes a reviewer, provided the caller passes in the task returned by the first
        // call; with the old copy the second would come back as owner too.
        result.task.owner = invitation.invited;
        // Only a proposed task advances; one in any other status gains an owner and keeps its
        // status.
        if (task.status == TarvikTaskStatus::proposed)
            result.task.status = TarvikTaskStatus::accepted;
    }
    return result;
}

TarvikInvitation TarvikRoomRules::decline(const TarvikInvitation& invitation)
{
    TarvikInvitation declined = invitation;
    declined.state = TarvikInvitationState::declined;
    return declined;
}

// Follows the order of `dependencies`: with a done, b approved and c absent from `among`, the
// answer is b, because approved does not count as done.
std::optional<std::string> TarvikRoomRules::unfinishedDependency(const TarvikTask& of,
                                                                 const std::vector<TarvikTask>& among)
{
    for (const std::string& id : of.dependencies) {
        const auto found = std::ranges::find(among, id, &TarvikTask::id);
        if (found == among.end() || found->status != TarvikTaskStatus::done)
            return id;
    }
    return std::nullopt;
}

TarvikMoveResult TarvikRoomRules::move(const TarvikTask& task, TarvikTaskStatus to, const TarvikMember& by,
                                       const std::vector<TarvikTask>& siblings, tarvik::Date)
{
    using R = TarvikMoveRefusal;
    using S = TarvikTaskStatus;
    const auto refused = [](auto refusal) { return TarvikMoveResult{TarvikMoveResult::Refused{{refusal}}}; };
    // Comes first, so a step that canMove rejects is reported as illegal whoever asks for it.
    if (!canMove(task.status, to))
        return refused(R::IllegalTransition{task.status, to});
    const bool agent = by.kind == TarvikMemberKind::agent;
    if (to == S::approved && agent)
        return refused(R::OnlyAHumanApproves{});
    // Agents must own or review the task, except to accept or abandon it; people are not held to
    // this. An unowned task has an empty owner, which differs from every id, so then only the
    // reviewers count.
    if (to != S::abandoned && to != S::accepted && agent && task.owner != by.id &&
        std::ranges::find(task.reviewers, by.id) == task.reviewers.end())
        return refused(R::NotOnThisTask{by.id});
    // Owner and dependencies matter only on entering work; the other moves skip both checks.
    if (to == S::working) {
        if (!task.owner)
            return refused(R::NoOwnerYet{});
        if (auto unfinished = unfinishedDependency(task, siblings))
            return refused(R::DependencyUnfinished{std::move(*unfinished)});
    }
    TarvikTask moved = task;
    // Counts only the way back from review, so a first start leaves `reworks` as it was.
    if (task.status == S::review && to == S::working)
        ++moved.reworks;
    moved.status = to;
    // Later moves keep this id, so it alone does not show that the task is still approved;
    // `decision` looks at the status as well.
    if (to == S::approved)
        moved.approvedBy = by.id;
    return {TarvikMoveResult::Moved{std::move(moved)}};
}

// Fills the roles greedily in the order requested and gives each agent at most one. Two requests
// for one role with a single matching agent yield one suggestion with its id, then one without,
// and the role is listed in `unfilled`.
TarvikTeamProposal TarvikRoomRules::proposeTeam(const std::string& title, const std::vector<RoleRequest>& roles,
                                                const TarvikRoom& room)
{
    const std::vector<TarvikMember> agents = room.agents();
    std::set<std::string> used;
    TarvikTeamProposal proposal{title, {}, {}};
    for (const RoleRequest& request : roles) {
        const auto found = std::ranges::find_if(agents, [&](const TarvikMember& member) {
            return member.role == request.role && !used.contains(member.id);
        });
        if (found != agents.end()) {
            used.insert(found->id);
            proposal.suggestions.push_back({request.role, found->id, request.reason});
        } else {
            proposal.suggestions.push_back({request.role, std::nullopt, request.reason});
            proposal.unfilled.push_back(request.role);
        }
    }
    return proposal;
}

std::optional<TarvikDecision> TarvikRoomRules::decision(const TarvikTask& from, const std::string& id,
                                                        const std::string& title, const std::string& why,
                                                        const std::vector<std::string>& alternatives,
                                                        const std::vector<std::string>& consequences,
                                                        const std::vector<std::string>& components,
                                                        const TarvikRoom& room, tarvik::Date at)
{
    // Both conditions are needed: a task can be done with no approver on record, and one moved on
    // to another status may still carry its approver.
    if ((from.status != TarvikTaskStatus::approved && from.status != TarvikTaskStatus::done) || !from.approvedBy)
        return std::nullopt;
    std::vector<std::string> people;
    if (from.owner)
        people.push_back(*from.owner);
    people.insert(people.end(), from.reviewers.begin(), from.reviewers.end());
    std::vector<std::string> lines = consequences;
    // Ids that no longer belong to a member of the room are skipped, so the decision names only
    // people and agents the room can still show.
    for (const std::string& person : people)
        if (const auto member = room.member(person))
            lines.push_back("Worked on by " + member->displayName + ".");
    return TarvikDecision{id,
                          title,
                          TarvikDecisionStatus::active,
                          std::nullopt,
                          at,
                          why,
                          alternatives,
                          std::move(lines),
                          components,
                          TarvikProvenance::stated(at, std::nullopt)};
}
