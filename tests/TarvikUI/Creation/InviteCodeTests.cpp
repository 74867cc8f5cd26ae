/*
 * Checks invite codes and redemption results without a backend. Generated codes are tested for
 * form and for an even spread over the alphabet, hasForm for exact length and characters, and
 * results for equality.
 */
#include "TarvikUI/Creation/InviteCode.hpp"

#include <gtest/gtest.h>

#include <array>

namespace tarvik::testing {

TEST(TarvikInviteCode, CodesAreSixUniformCharactersOfTheAlphabet)
{
    constexpr int codes = 100'000;
    std::array<long, 32> seen{};
    for (int index = 0; index < codes; ++index) {
        const std::string code = TarvikInviteCode::makeCode();
        ASSERT_EQ(code.size(), 6u);
        ASSERT_TRUE(inviteCode::hasForm(code)) << code;
        // The form check comes first, so a character outside the alphabet stops the test before
        // npos could index the array.
        for (const char character : code)
            ++seen[TarvikInviteCode::alphabet.find(character)];
    }
    for (const char lookAlike : {'0', '1', 'I', 'O'})
        EXPECT_EQ(TarvikInviteCode::alphabet.find(lookAlike), std::string_view::npos);
    // Chi-square over 31 degrees of freedom: above 61.1 happens by chance once in a thousand runs.
    const double expected = codes * 6.0 / 32;
    // Each bucket expects 100,000 * 6 / 32 = 18,750 hits; one with 18,900 would add 150 * 150 /
    // 18,750 = 1.2.
    double chiSquare = 0;
    for (const long count : seen) {
        EXPECT_GT(count, 0);
        chiSquare += (count - expected) * (count - expected) / expected;
    }
    EXPECT_LT(chiSquare, 61.1);
}

TEST(TarvikInviteCode, FormIsSixAlphabetCharactersExactly)
{
    for (const char* good : {"ABCDEF", "Z23456", "999999"})
        EXPECT_TRUE(inviteCode::hasForm(good)) << good;
    // The last entry is six bytes long but only five characters, so length alone would let it
    // through.
    for (const char* bad : {"", "ABCDE", "ABCDEFG", "abcdef", "ABCDE0", "ABCDEI", "ABC EF", "ABCDE/", "ABCD\xc3\x89"})
        EXPECT_FALSE(inviteCode::hasForm(bad)) << bad;
}

TEST(TarvikInviteRedeemResult, EqualByCaseAndCredits)
{
    using Result = TarvikInviteRedeemResult;
    EXPECT_EQ(Result::ok(5), Result::ok(5));
    EXPECT_NE(Result::ok(5), Result::ok(10));
    // An ok worth nothing is still not a refusal.
    EXPECT_NE(Result::ok(0), Result::invalid());
    EXPECT_NE(Result::ownCode(), Result::alreadyUsed());
    EXPECT_EQ(Result::alreadyUsed(), Result::alreadyUsed());
}

} // namespace tarvik::testing
