/*
 * Pins the rules that the model records carry themselves: the order of the system text, when usage
 * counts as known, raw enum names, and what a failure says about retrying. The records are built
 * by position in braces, so these tests lean on the order of their fields.
 */
#include "TarvikKit/Model/ModelFailure.hpp"
#include "TarvikKit/Model/ModelReply.hpp"
#include "TarvikKit/Model/ModelRequest.hpp"

#include <gtest/gtest.h>

namespace {

using F = TarvikModelFailure;

TEST(ModelRequest, SystemTextPutsTheMostTrustedFirstAndKeepsTextsAsTheyStand)
{
    // The external text stands first here, so keeping the list order would fail: system goes
    // before user, and user before external. The two system texts keep their own order, and the
    // spaces around the first survive.
    const TarvikModelRequest request{{"p", "m", std::nullopt, false},
                                     {{"outside", TarvikTrust::external, "web"},
                                      {"  first system ", TarvikTrust::system, "a"},
                                      {"person", TarvikTrust::user, "you"},
                                      {"second system", TarvikTrust::system, "b"}},
                                     {},
                                     {},
                                     1};
    EXPECT_EQ(request.systemText(), "  first system \n\nsecond system\n\nperson\n\noutside");
    EXPECT_EQ((TarvikModelRequest{{"p", "m", std::nullopt, false}, {}, {}, {}, 1}).systemText(), "");
}

TEST(ModelRecords, DerivedValues)
{
    // One known count is enough; there is no usage when both are absent.
    EXPECT_TRUE((TarvikModelReply{"", {}, TarvikStopReason::finished, std::nullopt, 3}).hasUsage());
    EXPECT_FALSE((TarvikModelReply{"", {}, TarvikStopReason::finished, std::nullopt, std::nullopt}).hasUsage());

    EXPECT_EQ(tarvik::enumFromRawName<TarvikStopReason>("toolUse"), TarvikStopReason::toolUse);
    // A name that no enumerator bears gives no value, and neither does the empty string.
    EXPECT_FALSE(tarvik::enumFromRawName<TarvikStopReason>("length"));
    EXPECT_FALSE(tarvik::enumFromRawName<TarvikStopReason>(""));
    EXPECT_EQ(tarvik::rawName(TarvikRole::assistant), "assistant");
}

TEST(ModelFailure, TellsWhoCanActOnItAndComparesByCaseAndPayload)
{
    struct Case {
        TarvikModelFailure failure;
        bool transient;
        bool needsAPerson;
    };
    // No case here is both transient and in need of a person; a refusal and a malformed reply are
    // neither.
    const Case cases[] = {
        {F::noCredentials("p"), false, true},
        {F::rateLimited("p"), true, false},
        {F::modelUnavailable("p", "m"), false, true},
        {F::contextTooLong(), false, true},
        {F::unsupported("tool calling", "m"), false, true},
        {F::refusedByProvider("no"), false, false},
        {F::network("down"), true, false},
        {F::malformedReply("odd"), false, false},
        {F::personNeeded("Sign in again — the session expired."), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.what());
        EXPECT_EQ(c.failure.isTransient(), c.transient);
        EXPECT_EQ(c.failure.needsAPerson(), c.needsAPerson);
    }
    // Equality needs the same case and the same payload: two failures that both hold "x" still
    // differ when one is network and the other a refusal.
    EXPECT_NE(F::modelUnavailable("p", "a"), F::modelUnavailable("p", "b"));
    EXPECT_EQ(F::rateLimited("p"), F::rateLimited("p"));
    EXPECT_NE(F::network("x"), F::refusedByProvider("x"));
    EXPECT_STREQ(F::rateLimited("openai", 1.5).what(), "rateLimited(provider: openai, retryAfter: 1.5)");
}

} // namespace
