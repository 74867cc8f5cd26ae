/*
 * Carries out one action on a room document kept as a JSON file. The launch reads the file and
 * checks its sizes, and act picks the handler for the first action flag it finds. The handler
 * checks its arguments, puts the question to TarvikRoomRules and copies a granted change into the
 * document in memory. Handlers leave the file alone: they return a status, and the launch writes
 * the file when that status is 0 and the document differs from the copy taken before. Bad input is
 * told on the error stream with status 2, a refusal on the output with status 1.
 */
#include "TarvikMacApp/Entry/RoomLaunch.hpp"

#include "TarvikKit/Team/AgentScanner.hpp"
#include "TarvikKit/Team/AgentVerifier.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikMacApp/Entry/LaunchFile.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Team/SystemState.hpp"

#include <algorithm>

namespace {

// Exit statuses, and also the handlers' signal to launch, which writes nothing unless it gets
// `changed`. That value means the action went through, not that something differs: propose returns
// it after printing alone.
constexpr int changed = 0;
constexpr int refused = 1;
constexpr int badInput = 2;

// Titles come from the document, so they pass through terminalText before they are printed, as ids
// and article names do elsewhere in these sentences.
std::string quotedTitle(const TarvikTask& task)
{
    return "\u201C" + tarvik::text::terminalText(task.title) + "\u201D";
}

// Flushed at once, so that lines sent to the output and to the error stream appear in the order
// they were said.
std::string say(const std::string& line, std::FILE* to)
{
    std::fputs((line + "\n").c_str(), to);
    std::fflush(to);
    return line;
}

// Every value given after each occurrence of `flag`, in order.
std::vector<std::string> allValues(const tarvik::LaunchArguments& arguments, std::string_view flag)
{
    // The search starts at 1 to leave out the first word and stops one short of the end, where a
    // flag would have no value. "-alternative A -alternative B" gives A, B.
    std::vector<std::string> values;
    const auto& all = arguments.all();
    for (std::size_t index = 1; index + 1 < all.size(); ++index)
        if (all[index] == flag)
            values.push_back(all[index + 1]);
    return values;
}

// Gives a clause without a full stop, because invite sets it between its own opening words and the
// closing stop.
std::string refusalWords(const TarvikRefusal& refusal)
{
    return std::visit(
        [](const auto& reason) -> std::string {
            using R = std::decay_t<decltype(reason)>;
            // The last branch takes whatever the tests before it leave. A new kind of refusal that
            // has an `id` would compile and be worded as a project constraint, so it needs a
            // branch of its own.
            if constexpr (std::is_same_v<R, TarvikRefusal::SafetyBlocked>)
                return "its safety scan blocks it";
            else if constexpr (std::is_same_v<R, TarvikRefusal::Unownable>)
                return "no agent may hold " + std::string(tarvik::rawName(reason.capability));
            else if constexpr (std::is_same_v<R, TarvikRefusal::NotGranted>)
                return "it holds no grant to " + std::string(tarvik::rawName(reason.capability));
            else if constexpr (std::is_same_v<R, TarvikRefusal::Constitution>)
                return "the room's article \u201C" + tarvik::text::terminalText(reason.article) + "\u201D forbids it";
            else
                return "the project constraint \u201C" + tarvik::text::terminalText(reason.id) + "\u201D forbids it";
        },
        refusal.value);
}

std::string approvalWords(const TarvikApprovalReason& reason)
{
    return std::visit(
        [](const auto& why) -> std::string {
            using R = std::decay_t<decltype(why)>;
            // The unnamed last branch is the one that reads both an article and a role; a new kind
            // of reason needs its own test before it.
            if constexpr (std::is_same_v<R, TarvikApprovalReason::GrantRequiresIt>)
                return "its grant asks for a person's approval to " + std::string(tarvik::rawName(why.capability));
            else if constexpr (std::is_same_v<R, TarvikApprovalReason::Constitution>)
                return "the room's article \u201C" + tarvik::text::terminalText(why.article) +
                       "\u201D asks for a person's approval";
            else
                return "the room's article \u201C" + tarvik::text::terminalText(why.article) +
                       "\u201D asks for a review by " + std::string(tarvik::rawName(why.role));
        },
        reason.value);
}

// The pointer leads into document.tasks, so callers change the task in place; adding or removing
// tasks can invalidate it. It is null when no id matches, and the first match when ids repeat.
TarvikTask* findTask(TarvikRoomDocument& document, const std::string& id)
{
    const auto found = std::ranges::find(document.tasks, id, &TarvikTask::id);
    return found == document.tasks.end() ? nullptr : &*found;
}

// Builds the question for the rules from the flags and stores an invitation when the answer is
// Sent. The other two answers leave the document as it was.
int invite(const tarvik::LaunchArguments& arguments, TarvikRoomDocument& document,
           const std::map<std::string, TarvikAgent>& agents, tarvik::Date now, std::FILE* out, std::FILE* errors)
{
    const auto invitee = arguments.value("-invite");
    const auto by = arguments.value("-by");
    if (!invitee || !by) {
        say("-invite needs the member invited and -by the member who invites, as in: -invite bob -by ada", errors);
        return badInput;
    }
    std::optional<TarvikTask> task;
    // A -task without a value becomes the empty id and is looked up like any other, so a forgotten
    // value is not mistaken for an invitation without a task.
    if (arguments.has("-task")) {
        const auto id = arguments.value("-task").value_or("");
        const TarvikTask* found = findTask(document, id);
        if (!found) {
            say("There is no task " + tarvik::text::terminalText(id) + " in this room.", errors);
            return badInput;
        }
        task = *found;
    }
    const auto result = TarvikRoomRules::invite(*invitee, *by, document.room, task,
                                                arguments.value("-note").value_or(""), document.invitations, agents,
                                                tarvik::Uuid::random().string(), now);
    if (const auto* sent = std::get_if<TarvikInviteResult::Sent>(&result.value)) {
        document.invitations.push_back(sent->invitation);
        // The printed id is what a later -accept or -decline has to name.
        say("Invited " + tarvik::text::terminalText(*invitee) + (task ? " to " + quotedTitle(*task) : std::string()) +
                " (invitation " + sent->invitation.id + ").",
            out);
        return changed;
    }
    // Waiting for approval ends like a refusal: nothing is stored, not even a waiting invitation,
    // and the status is 1.
    if (const auto* waits = std::get_if<TarvikInviteResult::NeedsApproval>(&result.value)) {
        say("Not sent: " + approvalWords(waits->reason) + " before " + tarvik::text::terminalText(*by) + " may invite.",
            out);
        return refused;
    }
    using R = TarvikInviteRefusal;
    // Refused is the one answer left at this point; if a fourth kind were added without a test
    // above, std::get would throw.
    const auto& refusal = std::get<TarvikInviteResult::Refused>(result.value).refusal;
    const std::string why = std::visit(
        [](const auto& reason) -> std::string {
            using T = std::decay_t<decltype(reason)>;
            // Both kinds carry the id of the absent member, so one sentence serves the inviter and
            // the invitee.
            if constexpr (std::is_same_v<T, R::InviterNotInRoom> || std::is_same_v<T, R::InviteeNotInRoom>)
                return tarvik::text::terminalText(reason.id) + " is not a member of this room.";
            else if constexpr (std::is_same_v<T, R::CannotInviteSelf>)
                return "a member cannot invite themself.";
            else if constexpr (std::is_same_v<T, R::AlreadyInvited>)
                return tarvik::text::terminalText(reason.id) + " already has a pending invitation to it.";
            else
                return "the agent may not invite: " + refusalWords(reason.refusal) + ".";
        },
        refusal.value);
    say("Refused: " + why, out);
    return refused;
}

// As with findTask, the pointer leads into the list, which lets answer replace the invitation in
// place.
TarvikInvitation* findInvitation(TarvikRoomDocument& document, const std::string& id)
{
    const auto found = std::ranges::find(document.invitations, id, &TarvikInvitation::id);
    return found == document.invitations.end() ? nullptr : &*found;
}

int answer(const tarvik::LaunchArguments& arguments, TarvikRoomDocument& document, bool accepting, std::FILE* out,
           std::FILE* errors)
{
    const std::string flag = accepting ? "-accept" : "-decline";
    const auto id = arguments.value(flag);
    TarvikInvitation* invitation = id ? findInvitation(document, *id) : nullptr;
    if (!invitation) {
        say(id ? "There is no invitation " + tarvik::text::terminalText(*id) + " in this room."
               : flag + " needs the invitation's id.",
            errors);
        return badInput;
    }
    if (!accepting) {
        *invitation = TarvikRoomRules::decline(*invitation);
        say("Invitation " + tarvik::text::terminalText(invitation->id) + " declined.", out);
        return changed;
    }
    // Comes before the task is looked up, so an invitation that was already answered is reported
    // by its state and not by what became of its task.
    if (invitation->state != TarvikInvitationState::pending) {
        say("Refused: invitation " + tarvik::text::terminalText(invitation->id) + " is " +
                std::string(tarvik::rawName(invitation->state)) + ", not pending.",
            out);
        return refused;
    }
    // The null test has to come first, because accepts is given *task. An invitation without a
    // taskID leaves the pointer null and is turned away here too.
    TarvikTask* task = invitation->taskID ? findTask(document, *invitation->taskID) : nullptr;
    if (!task || invitation->roomID != document.room.id || !TarvikRoomRules::accepts(*invitation, *task)) {
        // Another room is given as the reason even when the task is missing as well.
        say("Refused: invitation " + tarvik::text::terminalText(invitation->id) +
                (invitation->roomID != document.room.id ? " belongs to another room."
                                                        : " names no task of this room to take part in."),
            out);
        return refused;
    }
    const auto accepted = TarvikRoomRules::accept(*invitation, *task);
    // Read before the task is overwritten: whoever accepts a task without an owner is reported as
    // its owner, and whoever accepts one that has an owner as a reviewer.
    const bool owner = !task->owner;
    *invitation = accepted.invitation;
    *task = accepted.task;
    say(tarvik::text::terminalText(invitation->invited) + (owner ? " now owns " : " now reviews ") +
            quotedTitle(*task) + ".",
        out);
    return changed;
}

// A missing flag, an unknown status or an unknown task is bad input. A member who is not in the
// room counts as a refusal instead, like a move the rules turn down.
int move(const tarvik::LaunchArguments& arguments, TarvikRoomDocument& document, tarvik::Date now, std::FILE* out,
         std::FILE* errors)
{
    const auto id = arguments.value("-move");
    const auto to = arguments.value("-to");
    const auto by = arguments.value("-by");
    if (!id || !to || !by) {
        say("-move needs the task, -to the status and -by the member, as in: -move T1 -to working -by ada", errors);
        return badInput;
    }
    const auto status = tarvik::enumFromRawName<TarvikTaskStatus>(*to);
    // The names in this sentence are written out by hand, so a new status has to be added here as
    // well.
    if (!status) {
        say("There is no status " + tarvik::text::terminalText(*to) +
                ": proposed, accepted, planning, working, review, approved, done, abandoned or blocked.",
            errors);
        return badInput;
    }
    TarvikTask* task = findTask(document, *id);
    if (!task) {
        say("There is no task " + tarvik::text::terminalText(*id) + " in this room.", errors);
        return badInput;
    }
    const auto member = document.room.member(*by);
    if (!member) {
        say("Refused: " + tarvik::text::terminalText(*by) + " is not a member of this room.", out);
        return refused;
    }
    // The room's other tasks, told apart by address and not by id. With T1, T2 and T3 in the room
    // and T2 being moved, this holds T1 and T3.
    std::vector<TarvikTask> siblings;
    std::ranges::copy_if(document.tasks, std::back_inserter(siblings),
                         [&](const TarvikTask& other) { return &other != task; });
    const auto result = TarvikRoomRules::move(*task, *status, *member, siblings, now);
    if (const auto* moved = std::get_if<TarvikMoveResult::Moved>(&result.value)) {
        // Taken before the assignment, because the sentence needs the old status beside the new
        // one.
        const std::string from(tarvik::rawName(task->status));
        *task = moved->task;
        say(quotedTitle(*task) + " moved from " + from + " to " + std::string(tarvik::rawName(task->status)) + ".",
            out);
        return changed;
    }
    using R = TarvikMoveRefusal;
    // The last branch reads nothing from the reason, so a kind of refusal added later would
    // compile and be worded as a missing owner unless it gets its own test.
    const std::string why = std::visit(
        [&](const auto& reason) -> std::string {
            using T = std::decay_t<decltype(reason)>;
            if constexpr (std::is_same_v<T, R::IllegalTransition>)
                return "a task cannot go from " + std::string(tarvik::rawName(reason.from)) + " to " +
                       std::string(tarvik::rawName(reason.to)) + ".";
            else if constexpr (std::is_same_v<T, R::OnlyAHumanApproves>)
                return "only a person approves a task.";
            else if constexpr (std::is_same_v<T, R::NotOnThisTask>)
                return tarvik::text::terminalText(reason.id) + " neither owns nor reviews this task.";
            else if constexpr (std::is_same_v<T, R::DependencyUnfinished>)
                return "the task it depends on, " + tarvik::text::terminalText(reason.id) + ", is not done.";
            else
                return "the task has no owner yet.";
        },
        std::get<TarvikMoveResult::Refused>(result.value).refusal.value);
    say("Refused: " + why, out);
    return refused;
}

// Prints a suggested team and stores nothing. The status it returns still lets launch go on to
// compare the documents, which are equal, so no file is written.
int propose(const tarvik::LaunchArguments& arguments, TarvikRoomDocument& document, std::FILE* out, std::FILE* errors)
{
    // Works on the words themselves, because -propose is followed by a task and then a list of any
    // length.
    const auto& all = arguments.all();
    const auto at = std::ranges::find(all, std::string("-propose"));
    // Relies on act having seen the flag: if `at` were the end, at + 1 would step past it. With
    // nothing after the flag, the task stays null and the same test picks the sentence below.
    const TarvikTask* task = at + 1 < all.end() ? findTask(document, *(at + 1)) : nullptr;
    if (!task) {
        say(at + 1 < all.end() ? "There is no task " + tarvik::text::terminalText(*(at + 1)) + " in this room."
                               : "-propose needs the task, then ROLE:REASON for each role.",
            errors);
        return badInput;
    }
    std::vector<TarvikRoomRules::RoleRequest> roles;
    // Stops at the next flag, so that the words after it are not read as roles.
    for (auto word = at + 2; word < all.end() && !word->starts_with("-"); ++word) {
        const auto colon = word->find(':');
        // Splits at the first colon: "engineer:build: parser" gives the role engineer and the
        // reason "build: parser". Without a colon the whole word is tried as a role, and the next
        // test turns it away even if it is one.
        const auto role = tarvik::enumFromRawName<TarvikAgentRole>(std::string_view(*word).substr(0, colon));
        if (colon == std::string::npos || !role) {
            say(tarvik::text::terminalText(*word) +
                    " is not ROLE:REASON with a role of designer, architect, engineer, researcher, qa, "
                    "security, product or custom.",
                errors);
            return badInput;
        }
        // A colon is certain here; without one, colon + 1 would wrap round to 0 and the whole word
        // would become the reason. "qa:" is taken with an empty reason.
        roles.push_back({*role, word->substr(colon + 1)});
    }
    if (roles.empty()) {
        say("-propose needs at least one ROLE:REASON after the task.", errors);
        return badInput;
    }
    const auto proposal = TarvikRoomRules::proposeTeam(task->title, roles, document.room);
    // One entry for each suggestion: its id, then the agent, or a dash where none is suggested.
    std::vector<std::string> parts;
    for (const auto& suggestion : proposal.suggestions)
        parts.push_back(std::string(suggestion.id()) + " " +
                        (suggestion.agentID ? tarvik::text::terminalText(*suggestion.agentID) : "—"));
    std::vector<std::string> unfilled;
    for (const TarvikAgentRole role : proposal.unfilled)
        unfilled.emplace_back(tarvik::rawName(role));
    say("Team for " + quotedTitle(*task) + ": " + tarvik::text::joined(parts, ", ") +
            (unfilled.empty() ? "" : " (unfilled: " + tarvik::text::joined(unfilled, ", ") + ")") + ".",
        out);
    return changed;
}

int decide(const tarvik::LaunchArguments& arguments, TarvikRoomDocument& document, tarvik::Date now, std::FILE* out,
           std::FILE* errors)
{
    const auto id = arguments.value("-decide");
    const auto title = arguments.value("-title");
    const auto why = arguments.value("-why");
    if (!id || !title || !why) {
        say("-decide needs the task, -title and -why, as in: -decide T1 -title \"Use SQLite\" -why \"One file\"",
            errors);
        return badInput;
    }
    TarvikTask* task = findTask(document, *id);
    if (!task) {
        say("There is no task " + tarvik::text::terminalText(*id) + " in this room.", errors);
        return badInput;
    }
    // These three flags may be repeated or left out; an absent one gives an empty list, not an
    // error.
    auto decided = TarvikRoomRules::decision(*task, tarvik::Uuid::random().string(), *title, *why,
                                             allValues(arguments, "-alternative"), allValues(arguments, "-consequence"),
                                             allValues(arguments, "-component"), document.room, now);
    // Nothing has been changed yet, so returning here leaves both the task and the list of
    // decisions as they were.
    if (!decided) {
        say("Refused: " + quotedTitle(*task) + " is not approved by a person yet.", out);
        return refused;
    }
    // The task keeps the id while the document keeps the record, so both have to be added or the
    // id would lead nowhere.
    task->decisions.push_back(decided->id);
    say("Recorded the decision \u201C" + tarvik::text::terminalText(decided->title) + "\u201D (" + decided->id + ").",
        out);
    // Moved from last, because the id and the title are still read above.
    document.decisions.push_back(std::move(*decided));
    return changed;
}

} // namespace

namespace tarvik::json {

// The keys have to match those decode asks for, or a written document could not be read back.
Value Coding<TarvikRoomDocument>::encode(const TarvikRoomDocument& value)
{
    return ObjectWriter()
        .set("room", value.room)
        .set("tasks", value.tasks)
        .set("invitations", value.invitations)
        .set("decisions", value.decisions)
        .take();
}

TarvikRoomDocument Coding<TarvikRoomDocument>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // The values fill TarvikRoomDocument by position, so their order has to follow the order of
    // its fields.
    return {o.required<TarvikRoom>("room"), o.required<std::vector<TarvikTask>>("tasks"),
            o.required<std::vector<TarvikInvitation>>("invitations"),
            o.required<std::vector<TarvikDecision>>("decisions")};
}

} // namespace tarvik::json

// Gives the document, or one sentence saying why there is none. Sizes are counted on the parsed
// JSON, so a list over its limit is refused before records are built from it.
std::variant<TarvikRoomDocument, std::string> TarvikRoomLaunch::read(const std::filesystem::path& file)
{
    auto parsed = TarvikLaunchFile::read(file, fileLimit);
    if (auto* failed = std::get_if<std::string>(&parsed))
        return std::move(*failed);
    const auto& value = std::get<tarvik::json::Value>(parsed);
    // A null pointer or a value that is no array counts as 0, so a wrong shape passes the limits
    // and is left for decode to report.
    const auto count = [&](const tarvik::json::Value* list) { return list && list->is_array() ? list->size() : 0; };
    if (value.is_object()) {
        const auto room = value.find("room");
        // The members are looked up once the room is known to be there, to be an object and to
        // contain them; otherwise the pointer is null and the count 0.
        const auto members = room != value.end() && room->is_object() && room->contains("members") ? &(*room)["members"]
                                                                                                   : nullptr;
        // Exactly membersLimit members still pass; one more is refused. The record lists below are
        // compared in the same way.
        if (count(members) > membersLimit)
            return file.string() + " holds more than " + std::to_string(membersLimit) + " members.";
        for (const char* key : {"tasks", "invitations"})
            if (value.contains(key) && count(&value[key]) > recordsLimit)
                return file.string() + " holds more than " + std::to_string(recordsLimit) + " " + key + ".";
    }
    try {
        return tarvik::json::decode<TarvikRoomDocument>(value);
    } catch (const tarvik::json::DecodeError& error) {
        return TarvikLaunchFile::refusal(file, error);
    }
}

// Builds the agents that the invitation rules are given from the stored system state. Scan and
// verification results are worked out afresh from each config, not taken from the state.
std::map<std::string, TarvikAgent> TarvikRoomLaunch::ownAgents()
{
    const TarvikSystemState state = TarvikSystemStore::load();
    std::map<std::string, TarvikAgentGrant> grants;
    // Keyed by agent id for the lookup below; when two records share an id, the later one wins.
    for (const auto& record : state.grants)
        grants.insert_or_assign(record.agentID, record.grant());
    std::map<std::string, TarvikAgent> agents;
    for (const auto& [id, config] : state.created) {
        // An agent whose grant was not kept holds none: nothing widens it to its role's standard.
        const auto grant = grants.find(id);
        agents.insert_or_assign(id, TarvikAgent{config, grant == grants.end() ? TarvikAgentGrant() : grant->second,
                                                TarvikAgentScanner::scan(config),
                                                TarvikAgentVerifier::verify(config).passed()});
    }
    return agents;
}

// Does one action per launch: the flags are tested from top to bottom and the first one present
// wins, so -invite and -move on the same command line only invite.
int TarvikRoomLaunch::act(const tarvik::LaunchArguments& arguments, TarvikRoomDocument& document,
                          const std::map<std::string, TarvikAgent>& agents, tarvik::Date now, std::FILE* out,
                          std::FILE* errors)
{
    if (arguments.has("-invite"))
        return invite(arguments, document, agents, now, out, errors);
    if (arguments.has("-accept"))
        return answer(arguments, document, true, out, errors);
    if (arguments.has("-decline"))
        return answer(arguments, document, false, out, errors);
    if (arguments.has("-move"))
        return move(arguments, document, now, out, errors);
    if (arguments.has("-propose"))
        return propose(arguments, document, out, errors);
    if (arguments.has("-decide"))
        return decide(arguments, document, now, out, errors);
    say("-room needs an action: -invite, -accept, -decline, -move, -propose or -decide.", errors);
    return badInput;
}

// Returns the action's own status, except that a file that cannot be read or written gives 2.
int TarvikRoomLaunch::launch(const tarvik::LaunchArguments& arguments, std::FILE* out, std::FILE* errors)
{
    const auto named = arguments.value("-room");
    // A value that starts with a dash is taken for the next flag, as in "-room -move T1", where
    // the file was left out.
    if (!named || named->empty() || named->starts_with("-")) {
        say("-room needs the room document after it, as in: -room room.json -move T1 -to working -by ada", errors);
        return badInput;
    }
    // Made absolute once, so that reading, writing and the sentences about the file share one full
    // path.
    const std::filesystem::path file = std::filesystem::absolute(*named);
    auto read = TarvikRoomLaunch::read(file);
    if (const auto* failed = std::get_if<std::string>(&read)) {
        say(*failed, errors);
        return badInput;
    }
    TarvikRoomDocument document = std::move(std::get<TarvikRoomDocument>(read));
    // Kept to tell a real change from an action that went through without one.
    const TarvikRoomDocument before = document;
    // Of the handlers only invite takes the agents, so the other actions run without loading the
    // system state.
    const bool needsAgents = arguments.has("-invite");
    const int status = act(arguments, document, needsAgents ? ownAgents() : std::map<std::string, TarvikAgent>{},
                           tarvik::SystemClock::shared().now(), out, errors);
    // Both tests are needed: the first keeps a refused action out of the file, the second spares a
    // rewrite when nothing changed, as after -propose.
    if (status == changed && document != before) {
        try {
            // The whole document is encoded again and ends in a newline. Encoding sits inside the
            // try as well, so its exceptions are reported in the same way as those of the write.
            tarvik::writeAtomically(file, tarvik::json::dump(tarvik::json::encode(document)) + "\n",
                                    {.permissions = std::filesystem::perms(0644)});
        } catch (const std::exception& error) {
            say(std::string("The room document could not be written: ") + error.what(), errors);
            return badInput;
        }
    }
    return status;
}
