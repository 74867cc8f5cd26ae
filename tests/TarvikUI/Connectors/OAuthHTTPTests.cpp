/*
 * Checks the HTTP layer shared by the account connectors: how refusals become sentences, when an
 * access token is renewed, and what reads and writes report on failure. A read refused for its
 * token goes to the backend with the refresh token, stores the new access token and is made once
 * more. Other failures are reported directly, without a renewal. The tests prepare tokens with
 * connect and answers on one local server, then judge by the recorded requests, the keychain, the
 * log and the error text.
 */
#include "AccountConnectorFixture.hpp"

#include "Support/ErrorOf.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Connectors/OAuthConnectors.hpp"

#include <gtest/gtest.h>

using tarvik::testing::errorOf;
using ConnectorKind = TarvikConnectorKind;

TEST(OAuthHTTPReason, TurnsGoogleAndMicrosoftRefusalsIntoSentences)
{
    // Two body shapes are understood: a message nested in an error object, and a flat
    // error_description beside an error code. A body that is not JSON, such as "<html>", falls
    // back to a sentence chosen by the status. A complaint about scopes keeps its original text
    // behind an explanation.
    const struct {
        std::string body;
        int status;
        std::string expected;
    } cases[] = {
        {R"({"error":{"message":"Token expired."}})", 401, "Token expired."},
        {R"({"error":{"message":"Gmail API has not been used in project 12 before or it is disabled."}})", 403,
         "Gmail API has is switched off for this Google project. Turn it on in Google Cloud Console under APIs & "
         "Services, then connect again."},
        {R"({"error":{"message":"Google Drive API is disabled for this project."}})", 403,
         "Google Drive API is switched off for this Google project. Turn it on in Google Cloud Console under APIs & "
         "Services, then connect again."},
        {R"({"error":{"message":"Request had insufficient authentication scopes."}})", 403,
         "Google did not grant everything this needs: Request had insufficient authentication scopes."},
        {R"({"error":"invalid_grant","error_description":"Bad Request"})", 401, "Bad Request"},
        {"", 401, "The key or account was refused. Connect it again."},
        {"<html>", 401, "The key or account was refused. Connect it again."},
        {"", 403, "The service refused the request (HTTP 403)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikOAuthHTTP::reason(c.body, c.status), c.expected) << c.body;
}

TEST_F(AccountConnectorTest, ARefusedReadRenewsOnceThroughTheBackendAndIsMadeAgain)
{
    // Stores the access token together with the refresh token "refresh-1", which the renewal below
    // sends.
    connect(ConnectorKind::drive, "stale");
    // Only a request carrying "fresh" gets the file list, so the first read with "stale" is
    // refused and the second succeeds.
    acceptOnly("/drive/v3/files", "fresh", R"({"files":[{"id":"f1","name":"Plan","mimeType":"x"}]})");
    answer("google", 200, R"({"access_token":"fresh"})");

    const auto items = TarvikDriveConnector().search("");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Plan");
    EXPECT_EQ(TarvikKeychain::get("connector.drive"), "fresh");
    // One refused read and one repeat; a higher count would mean that the renewal is tried in a
    // loop.
    EXPECT_EQ(requestsTo("/drive/v3/files").size(), 2u);

    // The renewal goes to the backend's own function, identified by the publishable key and the
    // person's backend session. The refresh token travels in the body, not as the authorisation.
    const auto renewal = requestsTo("/functions/v1/google");
    ASSERT_EQ(renewal.size(), 1u);
    EXPECT_EQ(renewal[0].header("apikey"), publishableKey);
    EXPECT_EQ(renewal[0].header("authorization"), "Bearer backend-token");
    EXPECT_EQ(tarvik::json::parse(renewal[0].body), (tarvik::json::Value{{"refresh_token", "refresh-1"}}));
    EXPECT_NE(connectLog().find("drive: renewed for another hour"), std::string::npos);
    // The log records that a renewal happened, never the token it produced.
    EXPECT_EQ(connectLog().find("fresh"), std::string::npos);
}

TEST_F(AccountConnectorTest, AFailedRenewalKeepsTheTokensAndAsksToConnectAgain)
{
    // The reason a renewal failed goes to the log only. The person sees the refusal of the
    // original read with the request to connect again, so all the rows expect the same error text.
    const struct {
        std::string answer;
        std::string logged;
    } cases[] = {
        {R"({"revoked":true})", "calendar: revoked"},
        {R"({"revoked":false,"message":"Google is down"})", "calendar: could not renew — Google is down"},
        {R"({"access_token":""})", "calendar: could not renew — no reason given"},
    };
    for (const auto& c : cases) {
        connect(ConnectorKind::calendar, "stale");
        acceptOnly("/calendar/v3/calendars/primary/events", "fresh", R"({"items":[]})");
        answer("google", 200, c.answer);

        const auto error = errorOf<TarvikConnectorError>([] { TarvikCalendarConnector().search(""); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorDescription(),
                  "Request had invalid authentication credentials. Connect Google Calendar again in Connectors.");
        // Both tokens stay even when the answer says the grant was revoked; a failed renewal does
        // not disconnect the account.
        EXPECT_EQ(TarvikKeychain::get("connector.calendar"), "stale") << c.answer;
        EXPECT_EQ(TarvikKeychain::get("connector.calendar.refresh"), "refresh-1");
        EXPECT_NE(connectLog().find(c.logged), std::string::npos) << c.answer;
    }
}

TEST_F(AccountConnectorTest, ARenewalNeedsARefreshTokenAndASignedInPerson)
{
    connect(ConnectorKind::drive, "stale", "");
    EXPECT_EQ(TarvikGoogleToken::renew(ConnectorKind::drive), std::nullopt);
    connect(ConnectorKind::drive, "stale");
    // The session provider now reports that nobody is signed in, although the refresh token is
    // present.
    TarvikGoogleToken::setSession([] { return std::optional<std::string>(); });
    EXPECT_EQ(TarvikGoogleToken::renew(ConnectorKind::drive), std::nullopt);
    // Covers both attempts above: a missing precondition ends the renewal before anything is sent
    // or logged.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(connectLog(), "");

    // The body decides, not the status.
    TarvikGoogleToken::setSession([] { return std::optional<std::string>("backend-token"); });
    answer("google", 500, R"({"access_token":"fresh"})");
    EXPECT_EQ(TarvikGoogleToken::renew(ConnectorKind::drive), "fresh");

    // A rotated refresh token replaces the one that was sent.
    connect(ConnectorKind::outlook, "stale");
    // Outlook tokens are renewed through the same backend function, so its answer is registered
    // under "google" too.
    answer("google", 200, R"({"access_token":"fresh-2","refresh_token":"refresh-2"})");
    EXPECT_EQ(TarvikGoogleToken::renew(ConnectorKind::outlook), "fresh-2");
    // Keeping "refresh-1" here would make the next renewal send a token that has already been
    // replaced.
    EXPECT_EQ(TarvikKeychain::get("connector.outlook.refresh"), "refresh-2");
}

TEST_F(AccountConnectorTest, ReadsThatFailWithoutARefusalAreNotRenewed)
{
    // A refresh token is stored as well, so a renewal would be possible; its absence below is a
    // decision about the status, not a lack of means.
    connect(ConnectorKind::drive, "token");
    // Reads report the bare status and drop the service's message, as the 429 row shows. A
    // successful status with a JSON array instead of an object counts as an unreachable service.
    const struct {
        int status;
        std::string body;
        std::string expected;
    } cases[] = {
        {404, "{}", "HTTP 404"},
        {429, R"({"error":{"message":"Rate Limit Exceeded"}})", "HTTP 429"},
        {200, "[1,2]", "The service could not be reached. Check your connection and try again."},
    };
    for (const auto& c : cases) {
        answerAt("/drive/v3/files", c.status, c.body);
        const auto error = errorOf<TarvikConnectorError>([] { TarvikDriveConnector().search("x"); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorDescription(), c.expected);
    }
    EXPECT_TRUE(requestsTo("/functions/v1/google").empty());
}

TEST_F(AccountConnectorTest, WritesReportTheServiceMessageOrTheStartOfTheBody)
{
    connect(ConnectorKind::calendar, "token", "");
    const std::string address = server.url("/calendar/v3/calendars/primary/events");
    answerAt("/calendar/v3/calendars/primary/events", 204, "");
    // An answer of 204 has no content to parse and yields an empty JSON object, so callers get a
    // value and not a decoding error.
    EXPECT_EQ(TarvikOAuthHTTP::write(address, "token", {{"a", 1}}), tarvik::json::Value::object());

    // Without a readable message the error quotes the body, cut to its first 200 characters: 500
    // go in and 200 remain after the "HTTP 400: " prefix.
    server.reply("/calendar/v3/calendars/primary/events", {.status = 400, .body = std::string(500, 'x')});
    auto error = errorOf<TarvikConnectorError>([&] { TarvikOAuthHTTP::write(address, "token", {{"a", 1}}); });
    EXPECT_EQ(error->errorDescription(), "HTTP 400: " + std::string(200, 'x'));
    // The service echoes the caller's token inside a message of more than 1000 characters. The
    // error must leave out the token that was passed to write, and it must be shortened as well.
    answerAt("/calendar/v3/calendars/primary/events", 400,
             R"({"error":{"message":"bad ya29.secret )" + std::string(1000, 'y') + R"("}})");
    error = errorOf<TarvikConnectorError>([&] { TarvikOAuthHTTP::write(address, "ya29.secret", {{"a", 1}}); });
    EXPECT_EQ(error->errorDescription().find("ya29.secret"), std::string::npos);
    EXPECT_LT(error->errorDescription().size(), 400u);

    answerAt("/calendar/v3/calendars/primary/events", 403, "{}");
    error = errorOf<TarvikConnectorError>([&] { TarvikOAuthHTTP::write(address, "token", {{"a", 1}}); });
    // On a write, too, a 403 is classed as a refusal of the account and not as a general failure.
    EXPECT_EQ(error->kind(), TarvikConnectorError::Kind::unauthorised);
}

TEST_F(AccountConnectorTest, WithoutATokenNothingIsSent)
{
    TarvikKeychain::set("", "connector.gmail");
    // Reads and writes of all four account connectors are mixed here, because each operation has
    // to look for its token before it builds a request.
    const std::vector<std::function<void()>> operations{
        [] { TarvikDriveConnector().search(""); },
        [] { TarvikDriveConnector().save("a", "b"); },
        [] { TarvikGmailConnector().send("a@example.org", "s", "b"); },
        [] { TarvikGmailConnector().fetch(TarvikGmailConnector::profileID); },
        [] { TarvikCalendarConnector().createEvent("t", "s", "e", std::nullopt, std::nullopt); },
        [] { TarvikOutlookConnector().fetch(TarvikOutlookConnector::profileID); },
        [] { TarvikOutlookConnector().fetch("m1"); },
    };
    for (const auto& operation : operations) {
        const auto error = errorOf<TarvikConnectorError>(operation);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), TarvikConnectorError::Kind::notConnected);
    }
    // Checked after the loop, so a single request from any of the operations fails the test.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(TarvikConnectorRegistry::shared().connected().empty());

    // The same shared registry gives a different answer after this call, so connected() reflects
    // the stored tokens at the time it is asked.
    connect(ConnectorKind::gmail, "token");
    EXPECT_EQ(TarvikConnectorRegistry::shared().connected(), std::vector{ConnectorKind::gmail});
}
