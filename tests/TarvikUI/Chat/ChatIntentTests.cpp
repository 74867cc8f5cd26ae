#include "TarvikUI/Chat/ChatIntent.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(ChatIntent, FindsAMakeVerbAnywhereInTheLowerCasedText)
{
    const struct {
        std::string text;
        bool build;
    } cases[] = {
        {"Make me a habit tracker", true},
        {"MAKE ME A HABIT TRACKER", true},
        {"Write me a poem", true},
        {"write a poem", false},
        {"Please address the warning", true}, // "add" inside a word counts
        {"What is the weather?", false},
        {"", false},
        {"desi gn it", false},
        {"\xD0\xA1\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB0\xD0\xB9 \xD1\x81\xD0\xB0\xD0\xB9\xD1\x82", true}, // "Сделай сайт"
        // "создай" with "й" written as "и" and a combining breve, and the other way round.
        {"\xD1\x81\xD0\xBE\xD0\xB7\xD0\xB4\xD0\xB0\xD0\xB8\xCC\x86 \xD0\xB1\xD0\xBE\xD1\x82\xD0\xB0", true},
        {"\xD0\x9D\xD0\x90\xD0\x9F\xD0\x98\xD0\xA8\xD0\x98 \xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE", true},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikChatIntent::isBuildRequest(entry.text), entry.build) << entry.text;
}
