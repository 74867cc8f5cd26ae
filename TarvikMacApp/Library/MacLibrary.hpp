#pragma once

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikMacApp/Library/RunLocation.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/SharedVector.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One conversation with its turns.
struct TarvikMacChat {
    tarvik::Uuid id;
    std::string title;
    std::optional<std::string> repoPath;
    // A remote repository reference, read as "/"-separated parts.
    std::optional<std::string> remote;
    TarvikRunLocation run;
    std::optional<std::string> model;
    tarvik::Date created;
    tarvik::Date lastActive;
    // Shared by copies of the chat until one changes: a library is copied for every save.
    tarvik::SharedVector<TarvikLinkTurn> turns;
    std::int64_t unread = 0;

    // The short name of the chat's repository: the project folder's last component, else the
    // remote's last part.
    std::optional<std::string> repoName() const;

    friend bool operator==(const TarvikMacChat&, const TarvikMacChat&) = default;
};

// What a list of chats shows of one: reading a chat's turns and places is left to whoever opens it.
struct TarvikMacChatSummary {
    tarvik::Uuid id;
    std::string title;
    std::int64_t unread = 0;

    friend bool operator==(const TarvikMacChatSummary&, const TarvikMacChatSummary&) = default;
};

struct TarvikMacFolder {
    tarvik::Uuid id;
    std::string name;
    // A chat filed into the folder goes first.
    std::vector<TarvikMacChat> chats;
    bool isExpanded = true;

    friend bool operator==(const TarvikMacFolder&, const TarvikMacFolder&) = default;
};

// A chat being composed in the new-chat sheet; never stored.
struct TarvikMacDraft {
    tarvik::Uuid id;
    std::string title;
    std::optional<tarvik::Uuid> folderID;
    std::optional<std::string> repoPath;
    std::optional<std::string> remote;
    TarvikRunLocation run;
    std::optional<std::string> model;

    friend bool operator==(const TarvikMacDraft&, const TarvikMacDraft&) = default;
};

// The Mac application's document: folders of chats and the person's settings.
struct TarvikMacLibrary {
    std::vector<TarvikMacFolder> folders;
    TarvikMacSettings settings;

    // The chat with that id where it is held, to read or change in place; none when no folder
    // holds it. Valid until the library next changes.
    const TarvikMacChat* chat(const tarvik::Uuid& id) const&;
    TarvikMacChat* chat(const tarvik::Uuid& id) &;
    void chat(const tarvik::Uuid& id) && = delete;
    // Every chat of every folder, most recently active first; ties keep folder and chat order.
    std::vector<TarvikMacChat> allChats() const;
    const TarvikMacFolder* folderHolding(const tarvik::Uuid& chatID) const&;
    void folderHolding(const tarvik::Uuid& chatID) && = delete;
    // The wish when no folder has that name (ignoring letter case), else the wish with the first
    // free number: "Projects 2", "Projects 3", …
    std::string availableFolderName(std::string_view basedOn) const;

    // Files the chat first in the folder with that id, or in a new "Projects" folder at the end.
    void add(TarvikMacChat chat, const std::optional<tarvik::Uuid>& to);
    void move(const tarvik::Uuid& chat, const tarvik::Uuid& to);
    // Removes every chat with that id; folders stay.
    void remove(const tarvik::Uuid& chat);
    // Replaces the first chat with the same id in place; adds nothing.
    void update(const TarvikMacChat& chat);
    // Gives how many chats it dropped.
    std::size_t dropEmptyChats();

    // Reads a library file's text. Lenient: bad keys take their defaults ("created" the moment
    // `now`); an array with one element that does not read reads as empty. Only text that is not
    // JSON or not an object fails (DecodeError). What had to be dropped is added to `losses`.
    // `readableBeyond` says how many bytes after the text may be read (never used), which spares
    // the parser a padded copy of a large file. With `keepsText`, which keeps `text` unchanged for
    // as long as it lives, the turns of a file this application wrote are checked but decoded only
    // when a chat's turns are first read (the window's first frame shows none).
    static TarvikMacLibrary read(std::string_view text, tarvik::Date now, tarvik::ReadLosses* losses = nullptr,
                                 std::size_t readableBeyond = 0, std::shared_ptr<const void> keepsText = nullptr);

    friend bool operator==(const TarvikMacLibrary&, const TarvikMacLibrary&) = default;
};

template <>
struct std::hash<TarvikMacChat> {
    std::size_t operator()(const TarvikMacChat& chat) const noexcept;
};
template <>
struct std::hash<TarvikMacFolder> {
    std::size_t operator()(const TarvikMacFolder& folder) const noexcept;
};
template <>
struct std::hash<TarvikMacDraft> {
    std::size_t operator()(const TarvikMacDraft& draft) const noexcept;
};

template <>
struct tarvik::json::Coding<TarvikMacChat> {
    static Value encode(const TarvikMacChat& chat);
};
template <>
struct tarvik::json::Coding<TarvikMacFolder> {
    static Value encode(const TarvikMacFolder& folder);
};
template <>
struct tarvik::json::Coding<TarvikMacLibrary> {
    static Value encode(const TarvikMacLibrary& library);
};
