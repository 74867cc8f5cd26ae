/*
 * These tests check standard and URL-safe Base64 in both directions against fixed pairs, and that
 * malformed text decodes to no value.
 */
#include "TarvikPlatform/Base64.hpp"

#include <gtest/gtest.h>

namespace {

tarvik::Bytes bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

TEST(Base64, StandardRoundTripsEveryPaddingLength)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(tarvik::base64Encode(std::string_view(plain)), encoded);
        EXPECT_EQ(tarvik::base64Decode(encoded), bytesOf(plain)) << encoded;
    }
    // Chosen to reach the last two letters of the alphabet: the bits split into 62, 63, 60 and 0,
    // which are +, /, 8 and A.
    const tarvik::Bytes binary{0xFB, 0xFF, 0x00};
    EXPECT_EQ(tarvik::base64Encode(binary), "+/8A");
    EXPECT_EQ(tarvik::base64Decode("+/8A"), binary);
}

TEST(Base64, UrlSafeUsesItsAlphabetWithoutPadding)
{
    const tarvik::Bytes binary{0xFB, 0xFF};
    EXPECT_EQ(tarvik::base64UrlEncode(binary), "-_8");
    EXPECT_EQ(tarvik::base64UrlDecode("-_8"), binary);
    // Padding is not written but is accepted when it is correct.
    EXPECT_EQ(tarvik::base64UrlDecode("-_8="), binary);
    EXPECT_EQ(tarvik::base64UrlEncode(std::string_view("foobar")), "Zm9vYmFy");
}

TEST(Base64, RejectsMalformedText)
{
    // Covers missing, excess and misplaced padding, whitespace, and a letter of the URL-safe
    // alphabet.
    for (const char* text : {"Zg=", "Zg", "Z===", "====", "Zm=v", "Zm9v\n", " Zm9v", "Zm9-", "Zm9v!A==", "Zg==Zg=="})
        EXPECT_FALSE(tarvik::base64Decode(text)) << text;
    // A lone letter carries six bits, too few for a byte.
    for (const char* text : {"Z", "Zg=", "+/8", "Zm9v!", "Zg=A"})
        EXPECT_FALSE(tarvik::base64UrlDecode(text)) << text;
}

} // namespace
