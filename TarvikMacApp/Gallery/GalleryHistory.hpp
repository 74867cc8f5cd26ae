#pragma once

#include "TarvikMacApp/Library/MacLibrary.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikUI/Sidebar/HistoryEntry.hpp"

#include <set>
#include <vector>

// The library's chats as the phone-style screens list past chats: one entry per chat, newest
// first, titled as the chat, its time the chat list's short form of when it was last active.
// Library chats have no target platform (every entry says the phone's) and no tool; the pins are
// the caller's, since the library keeps none.
struct TarvikGalleryHistory {
    static std::vector<TarvikHistoryEntry> entries(const TarvikMacLibrary& library, const std::set<tarvik::Uuid>& pins);
    static std::vector<TarvikHistoryEntry> entries(const TarvikMacLibrary& library, const std::set<tarvik::Uuid>& pins,
                                                   tarvik::Date now);
};
