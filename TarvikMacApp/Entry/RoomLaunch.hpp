#pragma once

#include "TarvikKit/Rules/RoomRules.hpp"

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {
class LaunchArguments;
}

// A room document of ours: the room with its tasks, invitations and recorded decisions.
struct TarvikRoomDocument {
    TarvikRoom room;
    std::vector<TarvikTask> tasks;
    std::vector<TarvikInvitation> invitations;
    std::vector<TarvikDecision> decisions;

    friend bool operator==(const TarvikRoomDocument&, const TarvikRoomDocument&) = default;
};

template <>
struct tarvik::json::Coding<TarvikRoomDocument> {
    static Value encode(const TarvikRoomDocument& value);
    static TarvikRoomDocument decode(const Value& value, const Path& path);
};

// "viruviredaro -room FILE ACTION": one room decision taken on a room document, without a window.
// Prints one line, what happened or why not; writes the document back only when something
// changed. Status 0 for a change or a proposal, 1 for a refusal, 2 for input it cannot act on (the
// document untouched).
struct TarvikRoomLaunch {
    static constexpr std::size_t fileLimit = 16 * 1024 * 1024;
    static constexpr std::size_t membersLimit = 1000;
    static constexpr std::size_t recordsLimit = 10000;

    // The document a file holds, or the sentence saying why it cannot be used.
    static std::variant<TarvikRoomDocument, std::string> read(const std::filesystem::path& file);
    // The person's own team agents by id, with their grants, scanned and verified: those an agent
    // member of a room is vouched for by.
    static std::map<std::string, TarvikAgent> ownAgents();
    // Takes the action on `document`; prints to `out` (the line) or `errors` (bad input).
    static int act(const tarvik::LaunchArguments& arguments, TarvikRoomDocument& document,
                   const std::map<std::string, TarvikAgent>& agents, tarvik::Date now, std::FILE* out,
                   std::FILE* errors);
    static int launch(const tarvik::LaunchArguments& arguments, std::FILE* out, std::FILE* errors);
};
