#include "TarvikPlatform/AccountFile.hpp"
#include "TarvikPlatform/Hash.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Hash, KnownDigests)
{
    EXPECT_EQ(tarvik::fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(tarvik::fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(tarvik::fnv1a64("foobar"), 0x85944171f73967e8ULL);
    // Bytes above 0x7F must not be sign-extended.
    EXPECT_EQ(tarvik::fnv1a64("\xC3\xA9"),
              (((0xcbf29ce484222325ULL ^ 0xC3) * 0x100000001b3ULL) ^ 0xA9) * 0x100000001b3ULL);

    EXPECT_EQ(tarvik::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(tarvik::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(tarvik::sha256("abc")[0], 0xba);
}

TEST(Hash, AccountFileNames)
{
    struct Case {
        std::optional<std::string_view> email;
        const char* file;
    };
    const Case cases[] = {
        {std::nullopt, "library-guest.json"},
        {"ada@example.com", "library-157ab6a9da828d64.json"},
        {"Ada@EXAMPLE.com", "library-157ab6a9da828d64.json"},
        // Lower-casing is Unicode-wide, and the hash covers the UTF-8 bytes.
        {"\xC3\x80"
         "DA@example.com",
         "library-7e8aca897a38b6e6.json"},
        // Long addresses wrap around 64 bits.
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa@example.com", "library-1b9c596629ce9246.json"},
        // No zero padding: 5381 * 33 + 97 is "2b606".
        {"a", "library-2b606.json"},
        // An empty name is nobody signed in, as no name is.
        {"", "library-guest.json"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarvik::accountFileName("library", c.email), c.file) << c.email.value_or("(none)");
    EXPECT_EQ(tarvik::accountFileName("teams", std::nullopt), "teams-guest.json");
}

} // namespace
