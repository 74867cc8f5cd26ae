/*
 * Pins how a role is read out of free text by matching weighted keywords. The role with the
 * strongest share wins, and when no share is strong enough the reading falls back to "custom" but
 * keeps what it found.
 */
#include "TarvikKit/Team/AgentRoleReader.hpp"

#include <gtest/gtest.h>

namespace {

TEST(AgentRoleReader, VocabularyAndWeights)
{
    // Summed over all roles, so adding or removing a keyword anywhere means updating the number.
    std::size_t keywords = 0;
    for (const auto& [role, words] : TarvikAgentRoleReader::vocabulary())
        keywords += words.size();
    EXPECT_EQ(keywords, 125u);
    EXPECT_EQ(TarvikAgentRoleReader::weights().at("feature"), 0.5);
    EXPECT_EQ(TarvikAgentRoleReader::weights().at("design system"), 1.0);
}

TEST(AgentRoleReader, Readings)
{
    struct Case {
        const char* text;
        TarvikRoleReading reading;
    };
    // A lone keyword of weight 0.5 gives 0.5, not a full share. In "our design system" the
    // architect's two keywords stand against the designer's "design", hence 2/3. Evidence is
    // sorted, not in text order.
    const std::vector<Case> cases{
        {"", {"custom", 0, {}}},
        {"  \n\t ", {"custom", 0, {}}},
        {"lunch on friday", {"custom", 0, {}}},
        {"Polish the UI typography and the design", {"designer", 1, {"design", "typography", "ui"}}},
        {"a new feature", {"engineer", 0.5, {"feature"}}},
        {"QA the security", {"qa", 0.5, {"qa"}}},
        {"qa, security and docs", {"custom", 1.0 / 3, {"qa"}}},
        {"TESTING, then retest", {"qa", 1, {"testing"}}},
        {"our design system", {"architect", 2.0 / 3, {"design system", "system"}}},
    };
    for (const Case& c : cases) {
        const TarvikRoleReading reading = TarvikAgentRoleReader::read(c.text);
        EXPECT_EQ(reading.role, c.reading.role) << c.text;
        EXPECT_DOUBLE_EQ(reading.confidence, c.reading.confidence) << c.text;
        EXPECT_EQ(reading.evidence, c.reading.evidence) << c.text;
    }
    // Exactly one half is already enough.
    EXPECT_TRUE(TarvikAgentRoleReader::read("QA the security").isConfident());
}

} // namespace
