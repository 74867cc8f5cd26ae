/*
 * Checks the identifier type by making random ones and by parsing, writing, comparing and hashing
 * them. Parsing returns an optional, so malformed text gives an empty result and no exception.
 * Either letter case is accepted, but writing gives upper case.
 */
#include "TarvikPlatform/Uuid.hpp"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

namespace {

using tarvik::Uuid;

TEST(Uuid, RandomIdsAreVersionFourAndDistinct)
{
    // One at a time and a batch from one draw alike.
    std::vector<Uuid> ids = Uuid::random(50);
    for (int i = 0; i < 50; ++i)
        ids.push_back(Uuid::random());
    std::unordered_set<Uuid> seen;
    for (const Uuid& id : ids) {
        const std::string text = id.string();
        // Index 14 opens the third group and holds the version digit. Index 19 opens the fourth,
        // where 8, 9, A or B marks the standard variant.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
        EXPECT_EQ(Uuid::parse(text), id);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase)
{
    const auto lower = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    const auto upper = Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower, upper);
    EXPECT_EQ(lower->string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(lower->bytes()[0], 0xE6);
    EXPECT_EQ(lower->bytes()[15], 0x5F);
    EXPECT_LT(*Uuid::parse("00000000-0000-0000-0000-000000000001"), *lower);
    EXPECT_TRUE(Uuid().isNil());
}

TEST(Uuid, RejectsAnythingButTheCanonicalForm)
{
    // Apart from the empty text, each breaks one rule: no hyphens, braces, a digit short, a G, a
    // plus for a hyphen, a hyphen one place late, a leading space.
    for (const char* text : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
                             "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
                             "E621E1F8+C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC0-C247A3E6E5F",
                             " E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})
        EXPECT_FALSE(Uuid::parse(text)) << text;
}

} // namespace
