/*
 * Builds a small library and checks that its chats come out of their folders as one history list,
 * ordered by last activity and carrying the caller's pins.
 */
#include "TarvikMacApp/Gallery/GalleryHistory.hpp"
#include "TarvikUI/Chat/ChatPeer.hpp"

#include <gtest/gtest.h>

namespace {

TarvikMacChat phoneDemoChat(const std::string& title, double lastActive)
{
    TarvikMacChat chat;
    chat.id = tarvik::Uuid::random();
    chat.title = title;
    chat.lastActive = tarvik::Date{lastActive};
    return chat;
}

} // namespace

TEST(GalleryHistory, ListsEveryLibraryChatNewestFirstWithTheCallersPins)
{
    TarvikMacLibrary library;
    const TarvikMacChat old = phoneDemoChat("Old", 1000);
    const TarvikMacChat newest = phoneDemoChat("Newest", 90'000);
    const TarvikMacChat middle = phoneDemoChat("Middle", 50'000);
    // Old and Newest share a folder and Middle sits in the other, so the order by time (90'000,
    // 50'000, 1000) has to cut across the folders.
    library.folders.push_back({tarvik::Uuid::random(), "Projects", {old, newest}, true});
    library.folders.push_back({tarvik::Uuid::random(), "More", {middle}, true});
    const tarvik::Date now{100'000};

    const auto entries = TarvikGalleryHistory::entries(library, {middle.id}, now);
    ASSERT_EQ(entries.size(), 3u);
    const TarvikMacChat* expected[] = {&newest, &middle, &old};
    for (std::size_t index = 0; index < entries.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(entries[index].id, expected[index]->id);
        EXPECT_EQ(entries[index].title, expected[index]->title);
        EXPECT_EQ(entries[index].time, TarvikChatClock::shortTime(expected[index]->lastActive, now));
        // Middle is the pinned chat and stays second: a pin marks an entry but does not lift it to
        // the top.
        EXPECT_EQ(entries[index].isPinned, index == 1);
        EXPECT_EQ(entries[index].platform, TarvikPlatform::ios);
        EXPECT_FALSE(entries[index].tool);
    }
    EXPECT_TRUE(TarvikGalleryHistory::entries(TarvikMacLibrary{}, {}, now).empty());
}
