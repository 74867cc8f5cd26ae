/*
 * Checks the helpers behind rolling digits: which way a change rolls, which characters count as
 * numbers, and how a time of day is written.
 */
#include "TarvikUI/DesignSystem/DigitRoll.hpp"

#include <gtest/gtest.h>

namespace {

using Direction = TarvikDigitRoll::Direction;

TEST(DigitRoll, DirectionOfARoll)
{
    struct Case {
        Direction direction;
        const char* from;
        const char* to;
        bool up;
    };
    // A dynamic roll goes up when the new number is greater, so 9 to 0 rolls down; the fixed
    // directions ignore the values. A single plus sign is read, so "+2" to "1" falls, but "+-2" is
    // unreadable, counts as 0, and rises to 1.
    const Case cases[] = {
        {Direction::dynamic, "9", "0", false},  {Direction::dynamic, "3", "4", true},
        {Direction::dynamic, "x", "4", true},   {Direction::dynamic, "4", "x", false}, // unreadable counts as 0
        {Direction::up, "9", "0", true},        {Direction::down, "3", "4", false},
        {Direction::dynamic, "+2", "1", false}, {Direction::dynamic, "+-2", "1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikDigitRoll::rollsUp(c.direction, c.from, c.to), c.up) << c.from << "→" << c.to;
}

TEST(DigitRoll, NumberCharacters)
{
    EXPECT_TRUE(TarvikDigitRoll::isNumber("7"));
    EXPECT_TRUE(TarvikDigitRoll::isNumber("\xD9\xA3")); // Arabic-Indic three
    EXPECT_TRUE(TarvikDigitRoll::isNumber("\xC2\xBD")); // one half
    EXPECT_FALSE(TarvikDigitRoll::isNumber(":"));
    EXPECT_FALSE(TarvikDigitRoll::isNumber(""));
    EXPECT_TRUE(TarvikDigitRoll::isAllNumbers("42"));
    EXPECT_FALSE(TarvikDigitRoll::isAllNumbers("4:2"));
    // Empty text is not a number, though a bare check over its characters would find nothing
    // against it.
    EXPECT_FALSE(TarvikDigitRoll::isAllNumbers(""));
}

TEST(DigitRoll, TimeOfDay)
{
    // Both parts are padded to two digits, so the text keeps five characters as the time changes.
    EXPECT_EQ(TarvikDigitRoll::timeOfDay(7, 5), "07:05");
    EXPECT_EQ(TarvikDigitRoll::timeOfDay(23, 59), "23:59");
}

} // namespace
