#include "AppStoreFake.hpp"
#include "Support/ErrorOf.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Publishing/ASCError.hpp"

#include <gtest/gtest.h>

namespace ascClientTests {

using tarvik::testing::AppStoreFake;
using tarvik::testing::errorOf;
using tarvik::testing::LoopbackReply;
using tarvik::testing::LoopbackRequest;

namespace {

// Key order inside a body is free, so bodies compare as unordered objects.
nlohmann::json bodyOf(const LoopbackRequest& request)
{
    return nlohmann::json::parse(request.body);
}

} // namespace

TEST(ASCClient, StatusesBecomeAnswersOrTheirErrors)
{
    struct Case {
        int status;
        std::string body;
        std::optional<TarvikASCError> error;
    };
    const std::vector<Case> cases = {
        {204, R"({"data":[1]})", std::nullopt},
        {200, "[]", std::nullopt},
        {200, "", std::nullopt},
        {401, R"({"errors":[{"title":"T"}]})", TarvikASCError::unauthorised()},
        {404, R"({"errors":[{"title":"T"}]})", TarvikASCError::notFound()},
        {403, R"({"errors":[{"title":"A","detail":"B"},{"title":"C"}]})", TarvikASCError::forbidden("A \u2014 B\nC")},
        {403, "", TarvikASCError::forbidden(TarvikL10n::s("asc.error.forbidden"))},
        {409, R"({"errors":[{"detail":"Only detail"},{"code":"X"}]})", TarvikASCError::apple("Only detail\n")},
        {500, "", TarvikASCError::apple(TarvikL10n::s("asc.error.unknown"))},
    };
    AppStoreFake fake;
    for (const auto& item : cases) {
        fake.json("/v1/apps", item.body, item.status);
        if (!item.error) {
            EXPECT_EQ(fake.client().request("GET", "/v1/apps", {}, std::nullopt), tarvik::json::Value::object())
                << item.status << item.body;
            continue;
        }
        EXPECT_EQ(errorOf<TarvikASCError>([&] { fake.client().apps(); }), item.error) << item.status << item.body;
    }
    const TarvikASCClient unreachable(fake.credentials(), fake.client().session);
    {
        tarvik::testing::ScopedEnvironment nowhere("TARVIK_ASC_API", "http://127.0.0.1:1");
        EXPECT_EQ(errorOf<TarvikASCError>([&] { unreachable.apps(); }), TarvikASCError::network());
    }
    {
        // The key's token never travels in the clear to another machine.
        tarvik::testing::ScopedEnvironment plain("TARVIK_ASC_API", "http://example.com");
        const auto refused = errorOf<TarvikASCError>([&] { unreachable.apps(); });
        EXPECT_EQ(refused->kind(), TarvikASCError::Kind::apple);
    }
    fake.handle("/v1/apps", [](const LoopbackRequest&) {
        return LoopbackReply{.body = std::string((16 << 20) + 1, ' '), .contentType = "application/json"};
    });
    const auto tooLarge = errorOf<TarvikASCError>([&] { fake.client().apps(); });
    EXPECT_EQ(tooLarge->kind(), TarvikASCError::Kind::apple);
    EXPECT_NE(tooLarge->message().find("16 MiB"), std::string::npos);
}

TEST(ASCClient, ContentTypeOnlyWithABodyAndQueryItemsInOrder)
{
    AppStoreFake fake;
    fake.json("/v1/builds", R"({"data":[]})");
    // The server sees the path decoded: one segment that holds what would have been a path and a query.
    fake.json("/v1/apps/A/..?x=1/customerReviews", R"({"data":[]})");
    fake.json("/v1/customerReviewResponses", R"({"data":{"id":"R1"}})", 201);
    fake.client().builds("A&b=c");
    fake.client().reviews("A/..?x=1", 500);
    fake.client().reviews("A/..?x=1", 25);
    fake.client().reply("REV", "Thanks — fixed in 2.1");
    const auto requests = fake.server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, "/v1/builds?filter%5Bapp%5D=A%26b%3Dc&limit=20&sort=-uploadedDate"
                                  "&fields%5Bbuilds%5D=version%2CuploadedDate%2CprocessingState%2Cexpired");
    EXPECT_EQ(requests[0].header("Content-Type"), "");
    EXPECT_EQ(requests[1].target,
              "/v1/apps/A%2F..%3Fx%3D1/customerReviews?limit=200&sort=-createdDate&include=response");
    EXPECT_NE(requests[2].target.find("limit=25&"), std::string::npos);
    EXPECT_EQ(requests[3].method, "POST");
    EXPECT_EQ(requests[3].header("Content-Type"), "application/json");
    EXPECT_EQ(bodyOf(requests[3]), nlohmann::json::parse(R"({"data":{"type":"customerReviewResponses",
        "attributes":{"responseBody":"Thanks — fixed in 2.1"},
        "relationships":{"review":{"data":{"type":"customerReviews","id":"REV"}}}}})"));
    EXPECT_EQ(fake.refusedTokens, 0);
}

TEST(ASCClient, RecordsAreReadLeniently)
{
    AppStoreFake fake;
    fake.json("/v1/apps", R"({"data":[{"id":123,"attributes":{"name":"Numeric"}},
        {"id":"1","attributes":{"name":"Orb","bundleId":"app.orb","sku":"ORB"}},
        {"id":"2","attributes":"not an object"}]})");
    fake.json("/v1/apps/1/appStoreVersions", R"({"data":[
        {"id":"v1","attributes":{"versionString":"1.0","appStoreState":"DEVELOPER_REJECTED","platform":null}},
        {"id":"v2","attributes":{"versionString":"2.0","appStoreState":"READY_FOR_SALE ","platform":"MAC_OS"}}]})");
    fake.json("/v1/apps/1/customerReviews", R"({"data":[
        {"id":"A","attributes":{"rating":4,"title":"Fine","createdDate":"2026-01-02T03:04:05.250-07:00"},
         "relationships":{"response":{"data":{"type":"customerReviewResponses","id":"X"}}}},
        {"id":"B","attributes":{"rating":4.5},"relationships":{"response":{"data":null}}},
        {"id":"C","attributes":{"rating":"4"}}], "included":[]})");
    fake.json("/v1/builds", R"({"data":[{"id":"b","attributes":{"version":"7","expired":"yes",
        "uploadedDate":"2026-01-02T03:04:05+02:00"}},{"id":"c","attributes":{"uploadedDate":"2026-01-02"}}]})");
    fake.json("/v1/betaGroups", R"({"data":{"id":"not a list"}})");
    const auto client = fake.client();

    const auto apps = client.apps();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0], (TarvikASCApp{"1", "Orb", "app.orb", "ORB", std::nullopt}));
    EXPECT_EQ(apps[1], (TarvikASCApp{"2", "", "", std::nullopt, std::nullopt}));

    const auto versions = client.versions("1");
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].platform, "IOS");
    EXPECT_TRUE(versions[0].isRejected());
    EXPECT_FALSE(versions[1].isLive()); // the trailing space makes it another state
    EXPECT_EQ(versions[1].platform, "MAC_OS");

    const auto reviews = client.reviews("1", 25);
    ASSERT_EQ(reviews.size(), 3u);
    EXPECT_EQ(reviews[0].rating, 4);
    EXPECT_TRUE(reviews[0].hasResponse);
    EXPECT_EQ(reviews[0].createdDate, tarvik::Date::fromUnix(1767348245.25));
    EXPECT_EQ(reviews[1].rating, 0);
    EXPECT_FALSE(reviews[1].hasResponse);
    EXPECT_EQ(reviews[2].rating, 0);

    const auto builds = client.builds("1");
    ASSERT_EQ(builds.size(), 2u);
    EXPECT_FALSE(builds[0].expired);
    EXPECT_EQ(builds[0].uploadedDate, tarvik::Date::fromUnix(1767315845));
    EXPECT_EQ(builds[1].uploadedDate, std::nullopt);
    EXPECT_TRUE(client.betaGroups("1").empty());
}

TEST(ASCClient, ListingScreenshotsAndAppInformationFollowTheirAnswers)
{
    AppStoreFake fake;
    fake.json("/v1/appStoreVersions/v1/appStoreVersionLocalizations",
              R"({"data":[{"attributes":{"description":"First","supportUrl":"https://s","locale":"de-DE"}},
                          {"id":"L2","attributes":{"description":"Primary","locale":"en-US"}}]})");
    fake.json("/v1/appStoreVersions/v2/appStoreVersionLocalizations", R"({"data":[{"id":"L1"}]})");
    fake.json("/v1/appStoreVersionLocalizations/L1/appScreenshotSets",
              R"({"data":[{"id":"S1"},{"id":7},{"id":"S2"},{"id":"S3"}]})");
    fake.json("/v1/appScreenshotSets/S1/appScreenshots", R"({"data":[{},{},{},{},{"id":"5"}]})");
    fake.json("/v1/appScreenshotSets/S2/appScreenshots", R"({})");
    fake.json("/v1/appScreenshotSets/S3/appScreenshots", R"({"data":[{},{},{},{},{},{},{}]})");
    fake.json("/v1/apps/1/appInfos", R"({"data":[{"id":"I1","attributes":{"appStoreAgeRating":"FOUR_PLUS"},
        "relationships":{"ageRatingDeclaration":{"data":{"type":"ageRatingDeclarations","id":"D"}}}}]})");
    fake.json(
        "/v1/appInfos/I1/appInfoLocalizations",
        R"({"data":[{"attributes":{"privacyPolicyUrl":""}},{"attributes":{}},{"attributes":{"privacyPolicyUrl":"P"}}]})");
    fake.json("/v1/apps/2/appInfos", R"({"data":[]})");
    const auto client = fake.client();

    EXPECT_EQ(client.listing("v1")->description, "First");
    EXPECT_EQ(client.listing("v1")->supportURL, "https://s");
    EXPECT_EQ(client.screenshotCount("v2"), 12);
    EXPECT_EQ(fake.server.requests().size(), 2u + 5u);
    EXPECT_EQ(client.appInfo("1"), (TarvikASCAppInfo{"P", true, "FOUR_PLUS"}));
    const auto before = fake.server.requests().size();
    EXPECT_EQ(client.appInfo("2"), std::nullopt);
    EXPECT_EQ(fake.server.requests().size(), before + 1);

    fake.json("/v1/appScreenshotSets/S2/appScreenshots", "", 500);
    EXPECT_EQ(errorOf<TarvikASCError>([&] { client.screenshotCount("v2"); }),
              TarvikASCError::apple(TarvikL10n::s("asc.error.unknown")));
}

TEST(ASCClient, SubmissionReusesTheOpenOneAndStopsAtTheFirstFailure)
{
    AppStoreFake fake;
    const auto client = fake.client();
    fake.json("/v1/reviewSubmissions", R"({"data":[]})");
    fake.json("/v1/reviewSubmissionItems", R"({"errors":[{"title":"Conflict","detail":"Version not ready"}]})", 409);
    fake.json("/v1/reviewSubmissions/SUB", R"({"data":{"id":"SUB"}})");
    fake.handle("/v1/reviewSubmissions", [](const LoopbackRequest& request) {
        if (request.method == "GET")
            return LoopbackReply{.body = R"({"data":[]})", .contentType = "application/json"};
        return LoopbackReply{.status = 201,
                             .body = R"({"data":{"type":"reviewSubmissions","id":"SUB"}})",
                             .contentType = "application/json"};
    });
    EXPECT_EQ(errorOf<TarvikASCError>([&] { client.submitForReview("A1", "V1", "MAC_OS"); }),
              TarvikASCError::apple("Conflict \u2014 Version not ready"));
    auto requests = fake.server.requests();
    ASSERT_EQ(requests.size(), 3u); // look, create, item; never the PATCH
    EXPECT_EQ(requests[0].target, "/v1/reviewSubmissions?filter%5Bapp%5D=A1&filter%5Bplatform%5D=MAC_OS"
                                  "&filter%5Bstate%5D=READY_FOR_REVIEW");
    EXPECT_EQ(bodyOf(requests[1]), nlohmann::json::parse(R"({"data":{"type":"reviewSubmissions",
        "attributes":{"platform":"MAC_OS"},"relationships":{"app":{"data":{"type":"apps","id":"A1"}}}}})"));
    EXPECT_EQ(bodyOf(requests[2]), nlohmann::json::parse(R"({"data":{"type":"reviewSubmissionItems","relationships":{
        "reviewSubmission":{"data":{"type":"reviewSubmissions","id":"SUB"}},
        "appStoreVersion":{"data":{"type":"appStoreVersions","id":"V1"}}}}})"));

    // The retry finds the draft the first attempt left and completes it.
    fake.handle("/v1/reviewSubmissions", [](const LoopbackRequest& request) {
        EXPECT_EQ(request.method, "GET") << "a second draft was created";
        return LoopbackReply{.body = R"({"data":[{"type":"reviewSubmissions","id":"SUB"}]})",
                             .contentType = "application/json"};
    });
    fake.json("/v1/reviewSubmissions/SUB/items", R"({"data":[]})");
    fake.json("/v1/reviewSubmissionItems", R"({"data":{"id":"ITEM"}})", 201);
    client.submitForReview("A1", "V1", "MAC_OS");
    requests = fake.server.requests();
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[4].target, "/v1/reviewSubmissions/SUB/items");
    EXPECT_EQ(requests[5].target, "/v1/reviewSubmissionItems");
    EXPECT_EQ(requests[6].method, "PATCH");
    EXPECT_EQ(
        bodyOf(requests[6]),
        nlohmann::json::parse(R"({"data":{"type":"reviewSubmissions","id":"SUB","attributes":{"submitted":true}}})"));

    // With its item already there, only the PATCH is left to send.
    fake.json("/v1/reviewSubmissions/SUB/items", R"({"data":[{"id":"ITEM"}]})");
    client.submitForReview("A1", "V1", "MAC_OS");
    requests = fake.server.requests();
    ASSERT_EQ(requests.size(), 10u);
    EXPECT_EQ(requests[9].method, "PATCH");

    fake.handle("/v1/reviewSubmissions", [](const LoopbackRequest& request) {
        if (request.method == "GET")
            return LoopbackReply{.body = R"({"data":[]})", .contentType = "application/json"};
        return LoopbackReply{.status = 201, .body = R"({"data":[{"id":"SUB"}]})", .contentType = "application/json"};
    });
    EXPECT_EQ(errorOf<TarvikASCError>([&] { client.submitForReview("A1", "V1", "IOS"); }),
              TarvikASCError::apple(TarvikL10n::s("asc.error.unknown")));
    EXPECT_EQ(fake.server.requests().size(), 12u);
}

TEST(ASCClient, InvitationCarriesTheFirstNameOnlyWhenGiven)
{
    AppStoreFake fake;
    fake.json("/v1/betaTesters", R"({"data":{"id":"T"}})", 201);
    fake.client().inviteTester("a@b.c", "", "G1");
    fake.client().inviteTester("a@b.c", "Ada", "G1");
    const auto requests = fake.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto expected = nlohmann::json::parse(R"({"data":{"type":"betaTesters","attributes":{"email":"a@b.c"},
        "relationships":{"betaGroups":{"data":[{"type":"betaGroups","id":"G1"}]}}}})");
    EXPECT_EQ(bodyOf(requests[0]), expected);
    auto named = expected;
    named["data"]["attributes"]["firstName"] = "Ada";
    EXPECT_EQ(bodyOf(requests[1]), named);
}

} // namespace ascClientTests
