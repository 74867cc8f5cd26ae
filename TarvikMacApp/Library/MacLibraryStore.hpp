#pragma once

#include "TarvikMacApp/Library/MacLibrary.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Where library files live, and reading and writing one whole.
struct TarvikMacLibraryStore {
    // The default library file: "library.json" in the application's folder.
    static std::filesystem::path url();
    // One account's library file beside the default one: "library-<hash>.json", or
    // "library-guest.json" for no account or an empty one.
    static std::filesystem::path url(std::optional<std::string_view> account);

    // What reading a file gave, and what it could not give.
    struct Reading {
        TarvikMacLibrary library;
        // The file is there but could not be read or decoded; `library` is then empty.
        bool unreadable = false;
        // Key paths of what the lenient reader dropped from a file that did read.
        tarvik::ReadLosses losses;
        // How many chats without turns the file held (they are not in `library`).
        std::size_t emptyChatsDropped = 0;
    };
    // A missing file reads as an empty library; chats without turns are dropped (that is no loss).
    static Reading read(const std::filesystem::path& from);
    static TarvikMacLibrary load(const std::filesystem::path& from) { return read(from).library; }

    // The file's text: pretty-printed JSON with the keys of every object sorted.
    static std::string encode(const TarvikMacLibrary& library);
    // Writes the library whole and atomically (".library-<UUID>.tmp" beside the file, flushed, then
    // renamed over it), creating missing folders. On failure the old file stays as it was, no
    // temporary is left, and the FileError is thrown to the caller.
    static void save(const TarvikMacLibrary& library, const std::filesystem::path& to);
};
