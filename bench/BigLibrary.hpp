/*
 * Builds the same library in memory on each call, since the generator's seed is fixed and no clock
 * is read. Folders come first, then each chat is filled with its turns and moved into a folder.
 * Ids come from one shared generator, so an extra draw changes all later ids.
 */
#pragma once

// The chat library at full size, shared by the benchmarks that load it: 2,000 chats in 20 folders
// with 20 turns each (about 20 MB of JSON).

#include "TarvikMacApp/Library/MacLibrary.hpp"

#include <random>
#include <string>

namespace tarvik::bench {

inline constexpr int chatCount = 2000;
inline constexpr int turnsPerChat = 20;

inline tarvik::Uuid randomUuid(std::mt19937_64& random)
{
    tarvik::Uuid::Bytes bytes;
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    // Sets the version 4 and variant bits of a random UUID, so 0xAB here becomes 0x4B and 0xFF in
    // byte 8 becomes 0xBF.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    return tarvik::Uuid(bytes);
}

inline TarvikMacLibrary bigLibrary()
{
    std::mt19937_64 random(7);
    const std::string words = "the build passed after the parser learned to read nested lists and quoted keys; ";
    TarvikMacLibrary library;
    for (int folderIndex = 0; folderIndex < 20; ++folderIndex)
        library.folders.push_back({randomUuid(random), "Folder " + std::to_string(folderIndex), {}, true});
    for (int chatIndex = 0; chatIndex < chatCount; ++chatIndex) {
        TarvikMacChat chat{randomUuid(random),
                           "Chat " + std::to_string(chatIndex),
                           "/home/ada/src/project",
                           std::nullopt,
                           TarvikRunLocation::thisMac(),
                           "Claude Opus 5",
                           tarvik::Date{7e8 + chatIndex},
                           tarvik::Date{7.1e8 + chatIndex},
                           {},
                           0};
        for (int turnIndex = 0; turnIndex < turnsPerChat; ++turnIndex) {
            std::string text;
            // Whole copies of the 80-byte sentence are added until 230 is reached, so each text
            // has 240 bytes.
            while (text.size() < 230)
                text += words;
            chat.turns.push_back({randomUuid(random), chat.id, chat.title,
                                  turnIndex % 2 ? TarvikLinkTurn::Author::tarvik : TarvikLinkTurn::Author::person,
                                  std::move(text), tarvik::Date{7.2e8 + turnIndex + 0.125},
                                  turnIndex % 2 ? std::optional<std::string>("orb") : std::nullopt, std::nullopt});
        }
        // Chats are dealt out in turn: 0, 20, 40 and so on go to folder 0, giving each folder 100.
        // The 20 must match the folder loop above.
        library.folders[static_cast<std::size_t>(chatIndex % 20)].chats.push_back(std::move(chat));
    }
    return library;
}

} // namespace tarvik::bench
