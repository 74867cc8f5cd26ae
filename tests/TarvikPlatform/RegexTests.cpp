#include "TarvikPlatform/Regex.hpp"

#include <gtest/gtest.h>

using tarvik::text::ByteRange;
using tarvik::text::Regex;
using tarvik::text::RegexError;
using tarvik::text::RegexOptions;

namespace {

TEST(Regex, BadPatternGivesAClearError)
{
    try {
        Regex bad("[a");
        FAIL() << "compiled";
    } catch (const RegexError& error) {
        EXPECT_EQ(error.kind, RegexError::Kind::invalidPattern);
        EXPECT_EQ(error.pattern, "[a");
        EXPECT_NE(std::string(error.what()).find("missing close bracket"), std::string::npos) << error.what();
    }
    EXPECT_THROW(Regex("(a"), RegexError);
}

TEST(Regex, CaseSensitiveUnlessAsked)
{
    EXPECT_FALSE(Regex("hello").containsMatch("Say HELLO"));
    EXPECT_TRUE(Regex("hello", {.caseInsensitive = true}).containsMatch("Say HELLO"));
    EXPECT_TRUE(Regex("stra\xC3\x9F"
                      "e",
                      {.caseInsensitive = true})
                    .containsMatch("STRASSE"));
}

TEST(Regex, DotStopsAtLineBreaks)
{
    EXPECT_FALSE(Regex("a.b").containsMatch("a\nb"));
    EXPECT_TRUE(Regex("a.b").containsMatch("a-b"));
    EXPECT_TRUE(Regex("^b").containsMatch("b\nc"));
    EXPECT_FALSE(Regex("^c").containsMatch("b\nc"));
}

TEST(Regex, ReportsGroupsInUtf8ByteOffsets)
{
    const std::string text = "na\xC3\xAFve \xF0\x9F\x98\x80 42\xE2\x82\xAC";
    Regex price("(\\d+)(\xE2\x82\xAC)(x)?");
    auto match = price.firstMatch(text);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->range(), (ByteRange{12, 5}));
    EXPECT_EQ(match->group(text, 1), "42");
    EXPECT_EQ(match->group(text, 2), "\xE2\x82\xAC");
    EXPECT_FALSE(match->ranges[3]); // the optional group took no part
    EXPECT_FALSE(match->group(text, 9));
    EXPECT_EQ(price.groupCount(), 3u);

    std::vector<std::size_t> starts;
    for (const auto& each : Regex("x").allMatches("\xF0\x9F\x98\x80x\xC3\xA9x\xFF"
                                                  "x"))
        starts.push_back(each.range().location);
    EXPECT_EQ(starts, (std::vector<std::size_t>{4, 7, 9}));

    EXPECT_FALSE(Regex("q").firstMatch("abc"));
    EXPECT_EQ(Regex("a*").allMatches("baa").size(), 3u); // empty matches advance

    // A long text, where pairs of UTF-16 units fall on every place, ill-formed bytes included.
    std::string mixed;
    std::vector<std::size_t> expected;
    for (int i = 0; i < 400; ++i) {
        mixed += std::string(static_cast<std::size_t>(i % 5), 'a') + (i % 3 ? "ð" : "Ã©ÿ");
        expected.push_back(mixed.size());
        mixed += 'x';
    }
    std::vector<std::size_t> found;
    for (const auto& each : Regex("x").allMatches(mixed))
        found.push_back(each.range().location);
    EXPECT_EQ(found, expected);
    const std::string endsOnAStride = "Ã©" + std::string(127, 'a'); // 128 units
    EXPECT_EQ(Regex("$").firstMatch(endsOnAStride)->range(), (ByteRange{endsOnAStride.size(), 0}));
}

TEST(Regex, ReplacesWithTemplates)
{
    EXPECT_EQ(Regex("(\\w+) (\\w+)").replacingMatches("John Smith", "$2, $1"), "Smith, John");
    EXPECT_EQ(Regex("<script[^>]*>.*?</script>", {.caseInsensitive = true})
                  .replacingMatches("a<SCRIPT x>1</script>b<script>2</script>c", " "),
              "a b c");
    EXPECT_EQ(Regex("\xC3\xA9").replacingMatches("caf\xC3\xA9 \xC3\xA9t\xC3\xA9", "e"), "cafe ete");
    EXPECT_EQ(Regex("a").replacingMatches("a", "\\$1"), "$1");
    try {
        Regex("(a)").replacingMatches("a", "$3");
        FAIL() << "replaced";
    } catch (const RegexError& error) {
        EXPECT_EQ(error.kind, RegexError::Kind::invalidReplacement);
    }
}

TEST(Regex, PathologicalPatternTimesOutAndStaysUsable)
{
    Regex catastrophic("(a+)+$", {.timeLimit = std::chrono::milliseconds(20)});
    std::string text(40, 'a');
    text.push_back('b');
    try {
        catastrophic.containsMatch(text);
        FAIL() << "finished";
    } catch (const RegexError& error) {
        EXPECT_EQ(error.kind, RegexError::Kind::timedOut);
        EXPECT_EQ(error.pattern, "(a+)+$");
    }
    EXPECT_TRUE(catastrophic.containsMatch("aaa"));
}

TEST(Regex, EscapedPatternMatchesOnlyTheLiteral)
{
    const std::string literal = "a.b*c(d)[e]{f}\\g^$|?+/#-";
    Regex exact(Regex::escapedPattern(literal));
    auto match = exact.firstMatch("xx" + literal + "yy");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->range(), (ByteRange{2, literal.size()}));
    EXPECT_FALSE(exact.containsMatch("aXb*c(d)[e]{f}\\g^$|?+/#-"));
}

TEST(Regex, CopiesMatchIndependently)
{
    Regex original("b+");
    Regex copy = original;
    EXPECT_EQ(copy.firstMatch("abbc")->range(), (ByteRange{1, 2}));
    EXPECT_EQ(original.firstMatch("bd")->range(), (ByteRange{0, 1}));
    EXPECT_EQ(copy.pattern(), "b+");
}

} // namespace
