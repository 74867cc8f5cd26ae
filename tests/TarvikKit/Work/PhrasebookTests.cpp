/*
 * Guards the word tables that TarvikPhrasebook exposes, so that an accidental edit shows up as a
 * wrong count or a missing spelling. The single test walks the domain table for its names and
 * total, compares the sizes of the flat lists with fixed numbers, then looks up chosen entries
 * through an exact-match helper. A deliberate change to a list has to change its number here as
 * well.
 */
#include "TarvikKit/Work/Phrasebook.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Whole entries are compared, so a trailing space, as in "im ", or a different dash makes a
// different word.
bool holds(TarvikPhrasebook::Words words, std::string_view word)
{
    return std::ranges::find(words, word) != words.end();
}

// The counts catch a lost or doubled entry; the spellings below are the easy ones to get wrong.
TEST(Phrasebook, ListsHoldTheirWordsInOrder)
{
    std::size_t domainTotal = 0;
    std::vector<std::string_view> names;
    for (const auto& [domain, words] : TarvikPhrasebook::domainWords) {
        names.push_back(domain);
        domainTotal += words.size();
    }
    // The vectors are compared element by element, so order counts too; index 6 further down
    // relies on ios staying last.
    EXPECT_EQ(names, (std::vector<std::string_view>{"security", "ui", "accessibility", "backend", "performance",
                                                    "testing", "ios"}));
    EXPECT_EQ(domainTotal, 72u);

    const std::vector<std::pair<TarvikPhrasebook::Words, std::size_t>> sizes{
        {TarvikPhrasebook::structuralWords, 14}, {TarvikPhrasebook::singleEditWords, 9},
        {TarvikPhrasebook::researchWords, 13},   {TarvikPhrasebook::stopWords, 9},
        {TarvikPhrasebook::cancelWords, 8},      {TarvikPhrasebook::resumeWords, 8},
        {TarvikPhrasebook::additiveWords, 15},   {TarvikPhrasebook::contradictoryWords, 17},
        {TarvikPhrasebook::adjustingWords, 16},  {TarvikPhrasebook::machinery, 27},
        {TarvikPhrasebook::selfReference, 33},   {TarvikPhrasebook::desktopWords, 27},
        {TarvikPhrasebook::phoneWords, 13},      {TarvikPhrasebook::makeVerbs, 13},
    };
    for (const auto& [words, size] : sizes)
        EXPECT_EQ(words.size(), size) << words.front();

    EXPECT_TRUE(holds(TarvikPhrasebook::selfReference, "im "));
    EXPECT_TRUE(holds(TarvikPhrasebook::selfReference, "я \u2014"));
    EXPECT_TRUE(holds(TarvikPhrasebook::selfReference, "я -"));
    EXPECT_TRUE(holds(TarvikPhrasebook::contradictoryWords, "actually,"));
    EXPECT_TRUE(holds(TarvikPhrasebook::additiveWords, "ещё"));
    EXPECT_TRUE(holds(TarvikPhrasebook::additiveWords, "еще"));
    EXPECT_EQ(TarvikPhrasebook::domainWords[6].words.back(), "приложение");
    EXPECT_TRUE(holds(TarvikPhrasebook::phoneWords, "приложение"));
}

} // namespace
