#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Where work the person already has is found, in the order its cards are listed.
#define TARVIK_ENUMERATE_INTEGRATION_KIND(X) X(claudeCode) X(cursor) X(github)
enum class TarvikIntegrationKind { TARVIK_ENUMERATE_INTEGRATION_KIND(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikIntegrationKind, TARVIK_ENUMERATE_INTEGRATION_KIND)

// What a source is, beside its identifier (`tarvik::rawName`, read back with `tarvik::enumFromRawName`).
namespace tarvik::integrationKind {

inline constexpr std::array allCases{TarvikIntegrationKind::claudeCode, TarvikIntegrationKind::cursor,
                                     TarvikIntegrationKind::github};
std::string_view title(TarvikIntegrationKind kind);
std::string_view blurb(TarvikIntegrationKind kind);
// The name of the symbol image its card shows.
std::string_view symbol(TarvikIntegrationKind kind);

} // namespace tarvik::integrationKind

// One chat of a project found on this computer.
struct TarvikIntegrationChat {
    // Stable within its project: for Claude Code the chat file's name without its extension.
    std::string id;
    std::string title;
    std::optional<tarvik::Date> lastActive;
    // The absolute path of the file it was read from.
    std::optional<std::string> source;

    friend bool operator==(const TarvikIntegrationChat&, const TarvikIntegrationChat&) = default;
};

// One project found in a source.
struct TarvikIntegrationProject {
    // Stable within its source: the folder its tool keeps for it.
    std::string id;
    std::string name;
    // The project's folder, present only when it was found to exist.
    std::optional<std::string> path;
    // Newest first; empty when the source's chats cannot be read.
    std::vector<TarvikIntegrationChat> chats;
    std::optional<tarvik::Date> lastActive;
    // Why the chats are not shown, when they are not.
    std::optional<std::string> unreadable;

    bool isOpenable() const { return path.has_value(); }

    friend bool operator==(const TarvikIntegrationProject&, const TarvikIntegrationProject&) = default;
};

// What reading one source found.
struct TarvikIntegrationReading {
    struct Read {
        std::vector<TarvikIntegrationProject> projects;
        friend bool operator==(const Read&, const Read&) = default;
    };
    // The source is there but cannot be read; the sentence says why.
    struct Unreadable {
        std::string reason;
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };
    // The person must sign in or give a key first; the sentence says so.
    struct NeedsAuth {
        std::string reason;
        friend bool operator==(const NeedsAuth&, const NeedsAuth&) = default;
    };
    struct NotInstalled {
        friend bool operator==(const NotInstalled&, const NotInstalled&) = default;
    };

    std::variant<Read, Unreadable, NeedsAuth, NotInstalled> outcome;

    static TarvikIntegrationReading read(std::vector<TarvikIntegrationProject> projects)
    {
        return {Read{std::move(projects)}};
    }
    static TarvikIntegrationReading unreadableBecause(std::string reason) { return {Unreadable{std::move(reason)}}; }
    static TarvikIntegrationReading needsAuth(std::string reason) { return {NeedsAuth{std::move(reason)}}; }
    static TarvikIntegrationReading notInstalled() { return {NotInstalled{}}; }

    // The projects of a reading that was read; empty for every other outcome.
    const std::vector<TarvikIntegrationProject>& projects() const&;
    // A reading that is about to go hands its projects over, so that no reference outlives it.
    std::vector<TarvikIntegrationProject> projects() &&;

    friend bool operator==(const TarvikIntegrationReading&, const TarvikIntegrationReading&) = default;
};

template <>
struct std::hash<TarvikIntegrationChat> {
    std::size_t operator()(const TarvikIntegrationChat& chat) const noexcept;
};

template <>
struct std::hash<TarvikIntegrationProject> {
    std::size_t operator()(const TarvikIntegrationProject& project) const noexcept;
};

// Absent fields are left out; "id" and "title" are required.
template <>
struct tarvik::json::Coding<TarvikIntegrationChat> {
    static Value encode(const TarvikIntegrationChat& chat);
    static TarvikIntegrationChat decode(const Value& value, const Path& path);
};

// Absent fields are left out; "id", "name" and "chats" are required.
template <>
struct tarvik::json::Coding<TarvikIntegrationProject> {
    static Value encode(const TarvikIntegrationProject& project);
    static TarvikIntegrationProject decode(const Value& value, const Path& path);
};
