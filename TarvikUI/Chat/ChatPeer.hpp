#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikUI/AgentCharacters/AgentLook.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>

// Whether a chat partner is there: online, there but occupied, or away.
#define TARVIK_ENUMERATE_PRESENCE(X) X(online) X(busy) X(offline)
enum class TarvikPresence { TARVIK_ENUMERATE_PRESENCE(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikPresence, TARVIK_ENUMERATE_PRESENCE)

// Online and busy partners can be reached; offline ones cannot.
bool isReachable(TarvikPresence presence);

// One chat partner as lists and headers show it: an agent drawn as its character, or a team drawn
// as a team mark with its member count. Lists key their rows by `id`; every field counts for
// equality, so a row with a new unread count is the same row and yet a different value.
struct TarvikChatPeer {
    struct Agent {
        TarvikAgentLook look = {};
        friend bool operator==(const Agent&, const Agent&) = default;
    };
    struct Team {
        int members = 0;
        friend bool operator==(const Team&, const Team&) = default;
    };
    using Kind = std::variant<Agent, Team>;

    std::string id = {};
    std::string name = {};
    std::string handle = {};
    Kind kind = Agent{};
    TarvikPresence presence = TarvikPresence::online;
    // Empty when there is no message.
    std::string lastMessage = {};
    std::optional<tarvik::Date> lastAt = std::nullopt;
    // 0 or less means nothing unread.
    int unread = 0;

    friend bool operator==(const TarvikChatPeer&, const TarvikChatPeer&) = default;
};

template <>
struct std::hash<TarvikChatPeer> {
    std::size_t operator()(const TarvikChatPeer& peer) const noexcept;
};

// The short time of a chat row, as the person's calendar reads it: the time of day for a message of
// today, the word for yesterday, the weekday within the last week, else day and month (never a
// year). "Today" comes from the clock, so tests fix it; `now` counts the whole days back.
struct TarvikChatClock {
    struct Calendar {
        // A locale id such as "en_GB"; empty for the person's own.
        std::string locale = {};
        // An Olson time zone id; empty for this machine's.
        std::string timeZone = {};
        const tarvik::Clock* clock = &tarvik::SystemClock::shared();
    };

    static std::string shortTime(tarvik::Date date, tarvik::Date now, const Calendar& calendar);
    static std::string shortTime(tarvik::Date date, tarvik::Date now) { return shortTime(date, now, Calendar{}); }
};
