#pragma once

#include "TarvikKit/Brain/Snapshot.hpp"
#include "TarvikKit/Brain/Universe.hpp"
#include "TarvikKit/SystemModel/WatchState.hpp"
#include "TarvikKit/Team/AgentQueue.hpp"
#include "TarvikKit/Team/GrantRecord.hpp"
#include "TarvikKit/Team/TeamAgent.hpp"
#include "TarvikKit/Usage/UsageLedger.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikUI/Chat/ChatMessage.hpp"
#include "TarvikUI/Creation/TeamSummary.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TarvikTeamModel;

// The whole persisted state of the phone-style agent system in one value. Read leniently, key by
// key: a value that does not read leaves its field at the default and costs nothing else.
struct TarvikSystemState {
    // The hired built-in agents and the person's own agents, in the shapes the team roster restores.
    std::vector<std::string> hired;
    std::map<std::string, TarvikAgentConfig> created;
    std::vector<TarvikTeamSummary> teams;
    std::vector<TarvikSnapshot> snapshots;
    std::vector<TarvikUniverse> universes;
    // The messages of each chat, by chat key.
    std::map<std::string, std::vector<TarvikChatMessage>> chats;
    TarvikAgentQueue queue;
    TarvikUsageLedger ledger;
    TarvikWatchState watch;
    // The grant each of the person's own agents holds, so that it comes back with that grant and
    // not the wider standard one of its role.
    std::vector<TarvikGrantRecord> grants;

    // Puts the hired and own agents, the own agents' grants and the teams into `roster`.
    void restoreRoster(TarvikTeamModel& roster) const;
    // Takes those four from `roster`; everything else stays as it is.
    void keepRoster(const TarvikTeamModel& roster);

    friend bool operator==(const TarvikSystemState&, const TarvikSystemState&) = default;
};

template <>
struct tarvik::json::Coding<TarvikSystemState> {
    static Value encode(const TarvikSystemState& state);
    static TarvikSystemState decode(const Value& value, const Path& path);
    // The same, setting `dropped` when a key or a chat that is there did not read.
    static TarvikSystemState decode(const Value& value, const Path& path, bool& dropped);
};

// Keeps the system state in "tarvik-system.json" directly in the application support folder,
// written by the background saver. Nothing is kept in memory and nothing fails: a document that
// cannot be read reads as the empty state, and a save or erase that cannot happen leaves the
// document as it was. A document that did not read whole is kept aside before a save replaces it.
struct TarvikSystemStore {
    // The document's place; none when the folder can be neither found nor made.
    static std::optional<std::filesystem::path> location();
    static TarvikSystemState load();
    static void save(const TarvikSystemState& state);
    static void erase();
};
