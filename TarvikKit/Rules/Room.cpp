/*
 * Looks up the members of a room and turns members, rooms and invitations into JSON and back. The
 * lookups hand out copies, so a caller may change what it gets without touching the room. Encoder
 * and decoder of a type share their key names, so renaming a key means changing both, and JSON
 * written under the old name no longer supplies that field. The decoders fill their structs by
 * position, which ties them to the order of the fields in the header.
 */
#include "TarvikKit/Rules/Room.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>

std::optional<TarvikMember> TarvikRoom::member(const std::string& id) const
{
    const auto found = std::ranges::find(members, id, &TarvikMember::id);
    if (found == members.end())
        return std::nullopt;
    return *found;
}

// Keeps the order of `members`; a room without people gives an empty vector.
std::vector<TarvikMember> TarvikRoom::humans() const
{
    std::vector<TarvikMember> result;
    std::ranges::copy_if(members, std::back_inserter(result),
                         [](const TarvikMember& m) { return m.kind == TarvikMemberKind::human; });
    return result;
}

// TarvikRoomRules::proposeTeam picks from this list front to back, so the order of `members`
// decides which of two agents with the same role is suggested first.
std::vector<TarvikMember> TarvikRoom::agents() const
{
    std::vector<TarvikMember> result;
    std::ranges::copy_if(members, std::back_inserter(result),
                         [](const TarvikMember& m) { return m.kind == TarvikMemberKind::agent; });
    return result;
}

namespace tarvik::json {

Value Coding<TarvikMember>::encode(const TarvikMember& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("kind", value.kind)
        .set("displayName", value.displayName)
        .set("role", value.role)
        .set("joinedAt", value.joinedAt)
        .take();
}

TarvikMember Coding<TarvikMember>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // The role is the one field read as optional, since a member may have none.
    return {o.required<std::string>("id"), o.required<TarvikMemberKind>("kind"), o.required<std::string>("displayName"),
            o.optional<TarvikAgentRole>("role"), o.required<Date>("joinedAt")};
}

Value Coding<TarvikRoom>::encode(const TarvikRoom& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("name", value.name)
        .set("projectID", value.projectID)
        .set("members", value.members)
        .set("constitution", value.constitution)
        .set("createdAt", value.createdAt)
        .take();
}

TarvikRoom Coding<TarvikRoom>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    return {o.required<std::string>("id"),
            o.required<std::string>("name"),
            o.optional<Uuid>("projectID"),
            o.required<std::vector<TarvikMember>>("members"),
            o.required<TarvikConstitution>("constitution"),
            o.required<Date>("createdAt")};
}

Value Coding<TarvikInvitation>::encode(const TarvikInvitation& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("roomID", value.roomID)
        .set("taskID", value.taskID)
        .set("invited", value.invited)
        .set("invitedBy", value.invitedBy)
        .set("note", value.note)
        .set("state", value.state)
        .set("at", value.at)
        .take();
}

TarvikInvitation Coding<TarvikInvitation>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // `invited` and `invitedBy` are both strings, so swapping these two lines would still compile
    // and turn the invitation around.
    return {o.required<std::string>("id"),
            o.required<std::string>("roomID"),
            o.optional<std::string>("taskID"),
            o.required<std::string>("invited"),
            o.required<std::string>("invitedBy"),
            o.required<std::string>("note"),
            o.required<TarvikInvitationState>("state"),
            o.required<Date>("at")};
}

} // namespace tarvik::json
