/*
 * Turns the library's chats into history entries, with the pins and the current time supplied from
 * outside.
 */
#include "TarvikMacApp/Gallery/GalleryHistory.hpp"

#include "TarvikUI/Chat/ChatPeer.hpp"

std::vector<TarvikHistoryEntry> TarvikGalleryHistory::entries(const TarvikMacLibrary& library,
                                                              const std::set<tarvik::Uuid>& pins)
{
    // Reading the clock once measures every time in the list from the same moment.
    return entries(library, pins, tarvik::SystemClock::shared().now());
}

std::vector<TarvikHistoryEntry> TarvikGalleryHistory::entries(const TarvikMacLibrary& library,
                                                              const std::set<tarvik::Uuid>& pins, tarvik::Date now)
{
    std::vector<TarvikHistoryEntry> listed;
    // Entries keep the order of allChats; a pin marks its chat without moving it.
    for (const TarvikMacChat& chat : library.allChats())
        listed.emplace_back(chat.id, chat.title, TarvikChatClock::shortTime(chat.lastActive, now),
                            pins.contains(chat.id), TarvikPlatform::ios, std::nullopt);
    return listed;
}
