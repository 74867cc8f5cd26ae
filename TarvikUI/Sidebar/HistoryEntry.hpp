#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Records/Platform.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>

// One past chat of the phone-style screens as the owner hands it to the sidebar and to the other
// screens that list past chats. A changed pin or title arrives as a new entry, never as an edit.
struct TarvikHistoryEntry {
    TarvikHistoryEntry(tarvik::Uuid id, std::string title, std::string time, bool isPinned, TarvikPlatform platform,
                       std::optional<TarvikTool> tool)
        : id(id), title(std::move(title)), time(std::move(time)), isPinned(isPinned), platform(platform), tool(tool)
    {}

    tarvik::Uuid id;
    std::string title;
    // Ready to show as it is; nothing reads it as a date.
    std::string time;
    bool isPinned;
    TarvikPlatform platform;
    // The making tool the chat belongs to; none for a plain chat.
    std::optional<TarvikTool> tool;

    friend bool operator==(const TarvikHistoryEntry&, const TarvikHistoryEntry&) = default;
};

template <>
struct std::hash<TarvikHistoryEntry> {
    std::size_t operator()(const TarvikHistoryEntry& entry) const noexcept;
};

// Read strictly: every key but "tool" is required with its exact type, and the first failure
// names its key. Unknown keys are ignored; "tool" is written only when there is one.
template <>
struct tarvik::json::Coding<TarvikHistoryEntry> {
    static Value encode(const TarvikHistoryEntry& entry);
    static TarvikHistoryEntry decode(const Value& value, const Path& path);
};

// The places the sidebar sends the person to; what each opens is the owner's choice.
enum class TarvikSidebarDestination { system, design, skills, settings, chats, world, core };

// What the person did to one past chat. Pin serves pin and unpin alike; a rename's title is
// already trimmed and never empty.
struct TarvikHistoryAction {
    struct Rename {
        std::string title;
        friend bool operator==(const Rename&, const Rename&) = default;
    };
    struct Pin {
        friend bool operator==(const Pin&, const Pin&) = default;
    };
    struct Delete {
        friend bool operator==(const Delete&, const Delete&) = default;
    };
    std::variant<Rename, Pin, Delete> action;

    static TarvikHistoryAction rename(std::string title) { return {Rename{std::move(title)}}; }
    static TarvikHistoryAction pin() { return {Pin{}}; }
    static TarvikHistoryAction remove() { return {Delete{}}; }

    friend bool operator==(const TarvikHistoryAction&, const TarvikHistoryAction&) = default;
};
