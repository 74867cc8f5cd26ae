/*
 * Follows proof from single pieces of evidence, through claims, to the status of a verification.
 * Evidence trims a long body when it is built but keeps a stored one as found. A claim looks at
 * the kinds of its evidence to tell whether more than an assertion backs it, and judge() weighs
 * done criteria, claims and a conflict flag against each other. The builders fix ids and dates, so
 * the tests vary only what matters to them.
 */
#include "TarvikKit/Agent/Claim.hpp"
#include "TarvikKit/Agent/Evidence.hpp"
#include "TarvikKit/Work/Verification.hpp"

#include "TarvikPlatform/Text.hpp"

#include "../KitTesting.hpp"

namespace {

using EvidenceKind = TarvikEvidenceKind;
using Verification = TarvikVerificationStatus;

TarvikEvidence evidence(EvidenceKind kind)
{
    return {kit::uuid(50), kind, "read_file", "body", tarvik::Date{1}, std::nullopt, std::nullopt};
}

TarvikClaim claim(std::vector<EvidenceKind> kinds)
{
    TarvikClaim c{kit::uuid(60), "it works", {}, std::nullopt, tarvik::Date{2}};
    // The entries share one id, so nothing but their kind sets them apart.
    for (EvidenceKind kind : kinds)
        c.evidence.push_back(evidence(kind));
    return c;
}

TEST(EvidenceKind, BodiesAreTrimmedToTheirLimitByCharacters)
{
    const std::string exact(4000, 'x');
    EXPECT_EQ(evidence(EvidenceKind::file).body, "body");
    // A body of exactly 4000 characters is within the limit and stays whole, however long the
    // source text beside it is.
    EXPECT_EQ((TarvikEvidence{kit::uuid(1), EvidenceKind::file, std::string(5000, 's'), exact, {}, {}, {}}.body),
              exact);

    const std::string over = std::string(2000, 'h') + "m" + std::string(2000, 't');
    const TarvikEvidence trimmed{kit::uuid(1), EvidenceKind::file, "s", over, {}, {}, {}};
    // Half the limit, 2000, is kept from the front, and half less 40, 1960, from the end. The
    // figure in the marker is the length less the limit: 4001 - 4000 = 1.
    EXPECT_EQ(trimmed.body, std::string(2000, 'h') + "\n\u2026 1 characters omitted \u2026\n" + std::string(1960, 't'));

    const std::string long5000 = TarvikEvidence::trim(std::string(5000, 'a'), 4000);
    // 2000 from the front, 1960 from the end and a marker of 29 characters, its two newlines
    // included, make 3989.
    EXPECT_EQ(tarvik::text::graphemeCount(long5000), 3989u);
    EXPECT_NE(long5000.find("\n\u2026 1000 characters omitted \u2026\n"), std::string::npos);

    // A family emoji with skin tones is one character of many code points; it is never cut.
    std::string emoji;
    for (int i = 0; i < 100; ++i)
        emoji += "\U0001F469\U0001F3FD\u200D\U0001F4BB";
    const std::string cut = TarvikEvidence::trim(emoji, 90);
    // With a limit of 90 the front keeps 45 and the end 45 - 40 = 5. The emoji are all alike, so
    // the first five can stand in for the last five.
    EXPECT_TRUE(cut.starts_with(tarvik::text::prefix(emoji, 45) + "\n"));
    EXPECT_TRUE(cut.ends_with("\n" + tarvik::text::prefix(emoji, 5)));
}

TEST(EvidenceKind, TinyAndNegativeLimitsNeverCrash)
{
    // Below 80 the share kept from the end would turn negative: 79 gives 39 - 40 = -1. The
    // smallest 64-bit value is included because subtracting from it, or negating it, would
    // overflow.
    for (std::int64_t limit :
         std::initializer_list<std::int64_t>{79, 10, 1, 0, -5, std::numeric_limits<std::int64_t>::min()}) {
        const std::string out = TarvikEvidence::trim(std::string(200, 'z'), limit);
        EXPECT_NE(out.find("characters omitted"), std::string::npos) << limit;
    }
    // Empty text stays empty even under a negative limit, with no marker added.
    EXPECT_EQ(TarvikEvidence::trim("", -1), "");
}

TEST(EvidenceKind, JsonKeepsAStoredBodyAsFoundAndRefusesUnknownKinds)
{
    const std::string longBody(4500, 'q');
    const std::string text =
        R"({"id":"00000000-0000-4000-8000-000000000001","kind":"testResult","source":"s","body":")" + longBody +
        R"(","at":7})";
    const auto read = kit::read<TarvikEvidence>(text);
    // Trimming again on read would change records that are already stored, so decoding has to
    // bypass the step that building goes through.
    EXPECT_EQ(read.body, longBody);
    EXPECT_FALSE(kit::write(read).contains("byAgent"));
    EXPECT_EQ(kit::roundTrip(read), read);

    EXPECT_EQ(kit::readFailure<TarvikEvidence>(
                  R"({"id":"00000000-0000-4000-8000-000000000001","kind":"rumour","source":"s","body":"b","at":7})")
                  .path,
              "kind");
}

TEST(Claim, IndependenceSupportAndStrength)
{
    // Everything but an assertion counts as independent, a human's word included, and a claim is
    // supported once it has one such piece.
    EXPECT_TRUE(claim({EvidenceKind::assertion, EvidenceKind::assertion}).independent().empty());
    EXPECT_FALSE(claim({EvidenceKind::assertion}).isSupported());
    EXPECT_EQ(claim({EvidenceKind::assertion}).strongest(), EvidenceKind::assertion);
    EXPECT_FALSE(claim({}).isSupported());
    EXPECT_EQ(claim({}).strongest(), std::nullopt);
    // Strength depends on the kind and not on position: file outranks human although it comes
    // second, and testResult outranks file.
    EXPECT_EQ(claim({EvidenceKind::human, EvidenceKind::file}).strongest(), EvidenceKind::file);
    EXPECT_EQ(claim({EvidenceKind::testResult, EvidenceKind::file}).strongest(), EvidenceKind::testResult);
    EXPECT_EQ(claim({EvidenceKind::assertion, EvidenceKind::diff, EvidenceKind::human}).independent().size(), 2u);
}

TEST(Verification, JudgementTable)
{
    using C = TarvikDoneCriteria::Condition;
    // An empty value means the condition has not been judged yet. The same builder fills both
    // lists; in the second one, true is the bad answer.
    const auto must = [](std::optional<bool> met) { return C{"m", "t", met, {}}; };
    struct Case {
        const char* name;
        TarvikDoneCriteria criteria;
        std::vector<TarvikClaim> claims;
        bool conflicts;
        Verification status;
    };
    const std::vector<TarvikClaim> supported{claim({EvidenceKind::file})};
    // The rows pin an order of precedence. A conflict wins over everything, then a broken
    // condition means failed even beside unset ones. No conditions, or none judged, is unverified,
    // and some judged is partial. Once all are met, the claims decide: none at all, or one
    // supported among them, gives verified, while claims without any support give partial.
    const std::vector<Case> cases{
        {"conflict beats empty criteria", {}, {}, true, Verification::conflicted},
        {"conflict beats failing", {{must(false)}, {}}, {}, true, Verification::conflicted},
        {"no conditions", {}, supported, false, Verification::unverified},
        {"one yes one unset",
         {{must(true), must(std::nullopt)}, {}},
         supported,
         false,
         Verification::partiallyVerified},
        {"all unset", {{must(std::nullopt), must(std::nullopt)}, {}}, supported, false, Verification::unverified},
        {"must no beside unset", {{must(false), must(std::nullopt)}, {}}, supported, false, Verification::failed},
        {"must-not yes", {{must(true)}, {must(true)}}, supported, false, Verification::failed},
        {"only must-not, all no, no claims", {{}, {must(false)}}, {}, false, Verification::verified},
        {"assertion and file claims",
         {{must(true)}, {}},
         {claim({EvidenceKind::assertion}), claim({EvidenceKind::file})},
         false,
         Verification::verified},
        {"assertion claim only",
         {{must(true)}, {}},
         {claim({EvidenceKind::assertion})},
         false,
         Verification::partiallyVerified},
        {"claim without evidence", {{must(true)}, {}}, {claim({})}, false, Verification::partiallyVerified},
        {"satisfied and no claims", {{must(true)}, {must(false)}}, {}, false, Verification::verified},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TarvikVerification::judge(c.criteria, c.claims, c.conflicts), c.status) << c.name;
}

TEST(Verification, SelfJudgingStatusesAndJson)
{
    TarvikVerification v{kit::uuid(1), kit::uuid(2), Verification::verified, {},          {claim({EvidenceKind::diff})},
                         std::nullopt, std::nullopt, tarvik::Date{9},        std::nullopt};
    // With both agents absent the two fields are equal, yet this is no self-judgement; both must
    // be present and the same.
    EXPECT_FALSE(v.isSelfJudged());
    v.byAgent = kit::uuid(3);
    EXPECT_FALSE(v.isSelfJudged());
    v.ofAgent = kit::uuid(3);
    EXPECT_TRUE(v.isSelfJudged());

    EXPECT_FALSE(isDone(Verification::partiallyVerified));
    // A failure is a clear answer and needs no person to settle it, while a conflict does.
    EXPECT_FALSE(wantsHuman(Verification::failed));
    EXPECT_TRUE(wantsHuman(Verification::conflicted));

    v.reason = "checked twice";
    EXPECT_EQ(kit::roundTrip(v), v);
    auto json = kit::write(v);
    // The JSON was valid before, so the missing contract is the only thing that can fail.
    json.erase("contract");
    EXPECT_EQ(kit::readFailure<TarvikVerification>(tarvik::json::dump(json)).path, "contract");
}

} // namespace
