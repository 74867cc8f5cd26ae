#include "TarvikMacApp/Diagnostics/AccountProbes.hpp"
#include "TarvikPlatform/Base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using tarvik::json::parse;

// A token whose claims part is `claims` as the backend writes it: base64url without padding.
std::string accountProbeToken(const std::string& claims)
{
    return tarvik::base64UrlEncode(R"({"alg":"HS256"})") + "." + tarvik::base64UrlEncode(claims) + ".signature";
}

std::vector<tarvik::json::Value> accountProbeRows(const std::string& array)
{
    // The parsed array needs a name because both iterators must come from the same value and it
    // has to outlive the copy.
    const auto rows = parse(array);
    return {rows.begin(), rows.end()};
}

} // namespace

TEST(AccountProbes, ClaimsAreReadFromTheTokensMiddlePart)
{
    struct Case {
        std::string token;
        Lines lines;
    };
    // Claims of 13 and 14 bytes need two and one "=" to decode.
    ASSERT_EQ(tarvik::base64UrlEncode(R"({"sub":"a?>"})").size() % 4, 2u);
    // The `?>>` of the second case ends in the bits 111110, value 62, which base64url writes as
    // "-" and plain base64 as "+". A missing signature does no harm, but claims that are not a
    // JSON object give no lines.
    const Case cases[] = {
        {accountProbeToken(R"({"sub":"a?>"})"), {"sub: a?>", "email: ?"}},
        {accountProbeToken(R"({"sub":"a?>>"})"), {"sub: a?>>", "email: ?"}},
        {accountProbeToken(R"({"sub":"u-1","email":"ada@example.org","exp":1})"),
         {"sub: u-1", "email: ada@example.org"}},
        {accountProbeToken(R"({"sub":42})"), {"sub: 42", "email: ?"}},
        {".." + tarvik::base64UrlEncode(R"({"sub":"x"})") + "..", {}}, // only one piece once empty ones are dropped
        {"a." + tarvik::base64UrlEncode(R"({"sub":"x"})"), {"sub: x", "email: ?"}},
        {accountProbeToken("[1]"), {}},
        {accountProbeToken("not json"), {}},
        {"a.b$c.d", {}},
        {"no-dots", {}},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(TarvikMacAccountProbes::claimLines(testCase.token), testCase.lines) << testCase.token;
}

TEST(AccountProbes, StagesAreWrittenWithTheirPayload)
{
    using Stage = TarvikOrbAuth::Stage;
    EXPECT_EQ(TarvikMacAccountProbes::stageLine(Stage::sent("ada@example.org")),
              R"(stage: sent(email: "ada@example.org"))");
    EXPECT_EQ(TarvikMacAccountProbes::stageLine(Stage::signedIn("a@b.c")), R"(stage: signedIn(email: "a@b.c"))");
    EXPECT_EQ(TarvikMacAccountProbes::stageLine(Stage::failed("No.")), R"(stage: failed("No."))");
    EXPECT_EQ(TarvikMacAccountProbes::stageLine(Stage::signedOut()), "stage: signedOut");
}

TEST(AccountProbes, CreditsAreGroupedByReasonAndModelLargestSpendingFirst)
{
    // A credits value that is text, or a field that is absent, counts as 0, and the row still gets
    // its line.
    EXPECT_EQ(TarvikMacAccountProbes::balanceLines(
                  accountProbeRows(R"([{"credits":40,"topups":5,"updated_at":"x"},{"credits":"many"},{"topups":3}])")),
              (Lines{"balance: 45 (allowance 40, bought 5)", "balance: 0 (allowance 0, bought 0)",
                     "balance: 3 (allowance 0, bought 3)"}));

    std::string ten = "[";
    for (int entry = 0; entry < 10; ++entry)
        ten += std::string(entry ? "," : "") + R"({"delta":-1,"reason":"build","model":"m"})";
    EXPECT_EQ(TarvikMacAccountProbes::entryLines(accountProbeRows(ten + "]")),
              (Lines{"entries: 10", "  -10  \u00d710  build \u00b7 m"}));

    // Equal sums keep the order of their newest entry; a missing model is a dash, a missing reason "?".
    const auto mixed = accountProbeRows(R"([
        {"delta":-2,"reason":"build","model":"haiku"},
        {"delta":50,"reason":"grant"},
        {"delta":-4,"reason":"build","model":"opus"},
        {"delta":-2,"model":"haiku"},
        {"delta":"x","reason":"build","model":"haiku"},
        {"delta":-2,"reason":"build","model":null}
    ])");
    // The build and haiku group is -2 from two entries: the delta "x" adds 0 to the sum but 1 to
    // the count. A null model falls into the dash group, apart from haiku. Sums rise from -4 to
    // 50, so grants come last.
    EXPECT_EQ(TarvikMacAccountProbes::entryLines(mixed),
              (Lines{"entries: 6", "  -4  \u00d71  build \u00b7 opus", "  -2  \u00d72  build \u00b7 haiku",
                     "  -2  \u00d71  ? \u00b7 haiku", "  -2  \u00d71  build \u00b7 \u2014",
                     "  50  \u00d71  grant \u00b7 \u2014"}));
    EXPECT_EQ(TarvikMacAccountProbes::entryLines({}), Lines{"entries: 0"});
}
