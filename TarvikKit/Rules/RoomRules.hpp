#pragma once

#include "TarvikKit/Brain/Constraint.hpp"
#include "TarvikKit/Rules/Room.hpp"
#include "TarvikKit/Team/RuntimeGuard.hpp"
#include "TarvikKit/Team/Task.hpp"
#include "TarvikKit/Team/TeamAgent.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// Why an invitation was not made; the words are the caller's.
struct TarvikInviteRefusal {
    struct InviterNotInRoom {
        std::string id;
        friend bool operator==(const InviterNotInRoom&, const InviterNotInRoom&) = default;
    };
    struct InviteeNotInRoom {
        std::string id;
        friend bool operator==(const InviteeNotInRoom&, const InviteeNotInRoom&) = default;
    };
    struct CannotInviteSelf {
        friend bool operator==(const CannotInviteSelf&, const CannotInviteSelf&) = default;
    };
    struct AlreadyInvited {
        std::string id;
        friend bool operator==(const AlreadyInvited&, const AlreadyInvited&) = default;
    };
    struct GuardRefused {
        TarvikRefusal refusal;
        friend bool operator==(const GuardRefused&, const GuardRefused&) = default;
    };

    std::variant<InviterNotInRoom, InviteeNotInRoom, CannotInviteSelf, AlreadyInvited, GuardRefused> value;

    friend bool operator==(const TarvikInviteRefusal&, const TarvikInviteRefusal&) = default;
};

struct TarvikInviteResult {
    struct Sent {
        TarvikInvitation invitation;
        friend bool operator==(const Sent&, const Sent&) = default;
    };
    struct NeedsApproval {
        TarvikApprovalReason reason;
        TarvikInvitation invitation;
        friend bool operator==(const NeedsApproval&, const NeedsApproval&) = default;
    };
    struct Refused {
        TarvikInviteRefusal refusal;
        friend bool operator==(const Refused&, const Refused&) = default;
    };

    std::variant<Sent, NeedsApproval, Refused> value;

    friend bool operator==(const TarvikInviteResult&, const TarvikInviteResult&) = default;
};

// Why a task did not move; the words are the caller's.
struct TarvikMoveRefusal {
    struct IllegalTransition {
        TarvikTaskStatus from;
        TarvikTaskStatus to;
        friend bool operator==(const IllegalTransition&, const IllegalTransition&) = default;
    };
    struct OnlyAHumanApproves {
        friend bool operator==(const OnlyAHumanApproves&, const OnlyAHumanApproves&) = default;
    };
    struct NotOnThisTask {
        std::string id;
        friend bool operator==(const NotOnThisTask&, const NotOnThisTask&) = default;
    };
    struct DependencyUnfinished {
        std::string id;
        friend bool operator==(const DependencyUnfinished&, const DependencyUnfinished&) = default;
    };
    struct NoOwnerYet {
        friend bool operator==(const NoOwnerYet&, const NoOwnerYet&) = default;
    };

    std::variant<IllegalTransition, OnlyAHumanApproves, NotOnThisTask, DependencyUnfinished, NoOwnerYet> value;

    friend bool operator==(const TarvikMoveRefusal&, const TarvikMoveRefusal&) = default;
};

struct TarvikMoveResult {
    struct Moved {
        TarvikTask task;
        friend bool operator==(const Moved&, const Moved&) = default;
    };
    struct Refused {
        TarvikMoveRefusal refusal;
        friend bool operator==(const Refused&, const Refused&) = default;
    };

    std::variant<Moved, Refused> value;

    friend bool operator==(const TarvikMoveResult&, const TarvikMoveResult&) = default;
};

// What may happen in a room: invitations, their answers, task moves, team proposals and the
// decision a finished task leaves behind. Pure functions; the caller keeps what comes back.
namespace TarvikRoomRules {

struct Accepted {
    TarvikInvitation invitation;
    TarvikTask task;
    friend bool operator==(const Accepted&, const Accepted&) = default;
};

struct RoleRequest {
    TarvikAgentRole role;
    std::string reason;
};

// An agent that invites must hold the grant to: one nobody vouched for (absent from `agents`)
// holds none and is refused.
TarvikInviteResult invite(const std::string& invitee, const std::string& by, const TarvikRoom& room,
                          const std::optional<TarvikTask>& task, const std::string& note,
                          const std::vector<TarvikInvitation>& existing,
                          const std::map<std::string, TarvikAgent>& agents, const std::string& id, tarvik::Date at);

// Only a pending invitation to this very task of its room changes anything; any other comes back
// unchanged with its task.
Accepted accept(const TarvikInvitation& invitation, const TarvikTask& task);
// Whether `accept` would act on this invitation for this task.
bool accepts(const TarvikInvitation& invitation, const TarvikTask& task);
TarvikInvitation decline(const TarvikInvitation& invitation);

TarvikMoveResult move(const TarvikTask& task, TarvikTaskStatus to, const TarvikMember& by,
                      const std::vector<TarvikTask>& siblings, tarvik::Date at);

TarvikTeamProposal proposeTeam(const std::string& title, const std::vector<RoleRequest>& roles, const TarvikRoom& room);

// The design decision a task approved by a person leaves behind, or nothing.
std::optional<TarvikDecision> decision(const TarvikTask& from, const std::string& id, const std::string& title,
                                       const std::string& why, const std::vector<std::string>& alternatives,
                                       const std::vector<std::string>& consequences,
                                       const std::vector<std::string>& components, const TarvikRoom& room,
                                       tarvik::Date at);

// The first dependency of the task that is not done among its siblings (or not among them at all).
std::optional<std::string> unfinishedDependency(const TarvikTask& of, const std::vector<TarvikTask>& among);

} // namespace TarvikRoomRules
