/*
 * Runs the Drive, Gmail, Calendar and Outlook connectors against the local server and compares
 * both sides of each exchange: the items or text returned, and the exact path, query and body
 * sent. Tests register a reply for a path and replace it later to move on to the next case. Where
 * a token is stale, the first request is refused, the renewal function hands out a new token and
 * the request is repeated. Replies with absent fields fix the fallback texts.
 */
#include "AccountConnectorFixture.hpp"

#include "Support/ErrorOf.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikUI/Connectors/OAuthConnectors.hpp"

#include <gtest/gtest.h>

using tarvik::testing::errorOf;
using ConnectorKind = TarvikConnectorKind;

TEST_F(AccountConnectorTest, DriveSearchQuotesTheNameAndDescribesEachFile)
{
    connect(ConnectorKind::drive, "token");
    // Each entry lacks something different: d2 has no name and is dropped, d3 has no type and
    // becomes "File", and d4 has no date and shows its type alone. For d1 the time is cut to the
    // day.
    answerAt("/drive/v3/files", 200, R"({"files":[
        {"id":"d1","name":"Plan","mimeType":"application/vnd.google-apps.document","modifiedTime":"2025-03-14T10:00:00Z"},
        {"id":"d2","mimeType":"text/plain"},
        {"id":"d3","name":"Scan"},
        {"id":"d4","name":"Photo","mimeType":"image/png"}]})");

    const auto items = TarvikDriveConnector().search("  it's a\\b \n");
    const std::vector<TarvikConnectorItem> expected{{"d1", "Plan", "Doc · 2025-03-14", ConnectorKind::drive},
                                                    {"d3", "Scan", "File", ConnectorKind::drive},
                                                    {"d4", "Photo", "Image", ConnectorKind::drive}};
    EXPECT_EQ(items, expected);
    const auto target = server.requests().back().target;
    // The text is trimmed, and then the apostrophe and the backslash are escaped, since the name
    // sits inside single quotes in the Drive query: it's a\b becomes it\'s a\\b.
    EXPECT_EQ(queryItem(target, "q"), R"(trashed = false and name contains 'it\'s a\\b')");
    EXPECT_EQ(queryItem(target, "pageSize"), "25");
    EXPECT_EQ(queryItem(target, "fields"), "files(id,name,mimeType,modifiedTime)");

    // Blank text drops the name clause altogether instead of searching for an empty name.
    TarvikDriveConnector().search("   ");
    EXPECT_EQ(queryItem(server.requests().back().target, "q"), "trashed = false");
}

TEST_F(AccountConnectorTest, DriveFetchExportsGoogleFilesAndDescribesBinaries)
{
    connect(ConnectorKind::drive, "token");
    // Google's own formats have no file content to download, so they are exported: a spreadsheet
    // as CSV, a presentation as plain text. An ordinary JSON file is read from its own path with
    // alt=media.
    const struct {
        std::string type;
        std::string contentPath;
        std::string contentQuery;
    } cases[] = {
        {"application/vnd.google-apps.spreadsheet", "/export", "mimeType=text%2Fcsv"},
        {"application/vnd.google-apps.presentation", "/export", "mimeType=text%2Fplain"},
        {"application/json", "", "alt=media"},
    };
    // An identifier is one path segment, whatever it holds.
    const std::string file = "/drive/v3/files/a/b?c";
    for (const auto& c : cases) {
        const std::string metadata = R"({"name":"Budget","mimeType":")" + c.type + R"("})";
        // For the JSON file, metadata and content share one path and differ only in the query, so
        // the handler picks the reply by how the target ends.
        server.handle(file, [metadata](const tarvik::testing::LoopbackRequest& request) {
            return tarvik::testing::LoopbackReply{.body = request.target.ends_with("alt=media") ? "a,b" : metadata,
                                                  .contentType = "application/json"};
        });
        server.reply(file + "/export", {.body = "a,b"});
        EXPECT_EQ(TarvikDriveConnector().fetch("a/b?c"), "# Budget\n\na,b");
        // The handler is registered under the decoded path, while the recorded target keeps the
        // escapes. The slash must arrive as %2F and the question mark as %3F, or the identifier
        // would split into a path and a query.
        EXPECT_EQ(server.requests().back().target, "/drive/v3/files/a%2Fb%3Fc" + c.contentPath + "?" + c.contentQuery);
    }

    // Counts from here to show that a PDF costs one request: the metadata gives the type, and no
    // content is asked for.
    const auto before = server.requests().size();
    answerAt(file, 200, R"({"name":"Scan","mimeType":"application/pdf"})");
    EXPECT_EQ(TarvikDriveConnector().fetch("a/b?c"),
              "Scan is a file of type application/pdf, which cannot be read as text.");
    EXPECT_EQ(server.requests().size(), before + 1);
}

TEST_F(AccountConnectorTest, DriveSaveUploadsOneDocumentAndRenewsARefusedUpload)
{
    // The stored token is refused, so the upload runs twice: once with "stale" and, after the
    // renewal reply, once with "fresh".
    connect(ConnectorKind::drive, "stale");
    acceptOnly("/upload/drive/v3/files", "fresh", R"({"id":"doc1"})");
    answer("google", 200, R"({"access_token":"fresh"})");

    const auto item = TarvikDriveConnector().save("", "Hello — there");
    EXPECT_EQ(item,
              (TarvikConnectorItem{"doc1", "", "https://docs.google.com/document/d/doc1/edit", ConnectorKind::drive}));
    const auto uploads = requestsTo("/upload/drive/v3/files");
    ASSERT_EQ(uploads.size(), 2u);
    const auto& upload = uploads.back();
    // The boundary is read from the header because only its beginning is fixed; the body must then
    // use that same text.
    const std::string boundary =
        upload.header("content-type").substr(std::string("multipart/related; boundary=").size());
    EXPECT_TRUE(boundary.starts_with("ambrel-")) << boundary;
    // The JSON metadata part comes first and the text second, with CRLF line ends and a closing
    // boundary marked by two more hyphens. The empty name is sent as "Untitled".
    EXPECT_EQ(upload.body, "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" +
                               R"({"name":"Untitled","mimeType":"application/vnd.google-apps.document"})" + "\r\n--" +
                               boundary + "\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nHello — there\r\n--" +
                               boundary + "--\r\n");

    // A success status is not enough: a reply that is not JSON raises an error that names the
    // status.
    answerAt("/upload/drive/v3/files", 200, "not json");
    TarvikKeychain::set("fresh", "connector.drive");
    EXPECT_EQ(errorOf<TarvikConnectorError>([] { TarvikDriveConnector().save("n", "t"); })->errorDescription(),
              "HTTP 200");
}

TEST_F(AccountConnectorTest, GmailSearchListsTheAccountOrTenMessagesByTheirHeaders)
{
    connect(ConnectorKind::gmail, "token");
    // A profile without an address still counts as connected and gets a general name. The next
    // reply holds an address, which later stands in for a missing sender.
    answerAt("/gmail/v1/users/me/profile", 200, "{}");
    EXPECT_EQ(TarvikGmailConnector().search(" \n"),
              (std::vector<TarvikConnectorItem>{
                  {"gmail-profile", "your Gmail account", "Connected for sending mail.", ConnectorKind::gmail}}));
    answerAt("/gmail/v1/users/me/profile", 200, R"({"emailAddress":"ada@example.org"})");
    EXPECT_EQ(TarvikGmailConnector().fetch("gmail-profile"), "ada@example.org\nConnected for sending mail.");

    tarvik::json::Value list = tarvik::json::Value::array();
    // The list has 26 entries, the first without an id. The limit of ten applies before that one
    // is dropped, which leaves m0 to m8, nine items.
    list.push_back({{"threadId", "no id"}});
    for (int i = 0; i < 25; ++i)
        list.push_back({{"id", "m" + std::to_string(i)}});
    answerAt("/gmail/v1/users/me/messages", 200, tarvik::json::Value{{"messages", list}}.dump());
    // The header name is in lower case here, so finding "Invoice" shows that names are matched
    // without regard to case.
    server.handle("/gmail/v1/users/me/messages/m0", [](const auto&) {
        return tarvik::testing::LoopbackReply{
            .body =
                R"({"payload":{"headers":[{"name":"subject","value":"Invoice"},{"name":"From","value":"b@x.org"}]}})",
            .contentType = "application/json"};
    });
    // The messages past the limit get replies too, so asking for too many would show in the item
    // count rather than as a failed request.
    for (int i = 1; i < 25; ++i)
        answerAt("/gmail/v1/users/me/messages/m" + std::to_string(i), 200, R"({"payload":{}})");

    const auto items = TarvikGmailConnector().search("from:bob");
    ASSERT_EQ(items.size(), 9u); // ten kept, one without an id
    EXPECT_EQ(items[0], (TarvikConnectorItem{"m0", "Invoice", "b@x.org", ConnectorKind::gmail}));
    EXPECT_EQ(items[1], (TarvikConnectorItem{"m1", "(no subject)", "ada@example.org", ConnectorKind::gmail}));
    // The list request is picked by path, because the requests for single messages come after it.
    EXPECT_EQ(queryItem(requestsTo("/gmail/v1/users/me/messages").back().target, "q"), "from:bob");
    EXPECT_EQ(requestsTo("/gmail/v1/users/me/messages/m0").back().target,
              "/gmail/v1/users/me/messages/m0?format=metadata&metadataHeaders=Subject&metadataHeaders=From");

    answerAt("/gmail/v1/users/me/messages/m5", 200,
             R"({"snippet":"See you","payload":{"headers":[{"name":"From","value":"c@x.org"}]}})");
    // Headers that are absent leave their lines blank; fetch does not use the "(no subject)" text
    // of the search.
    EXPECT_EQ(TarvikGmailConnector().fetch("m5"), "From: c@x.org\nSubject: \nDate: \n\nSee you");
}

TEST_F(AccountConnectorTest, GmailSendsOnePlainMessageAndRefusesHeaderInjection)
{
    connect(ConnectorKind::gmail, "stale");
    // One pair breaks the line in the recipient with CRLF, the other in the subject with a bare
    // LF. Either would let the rest of the text become a header of its own.
    for (const auto& mail : std::vector<std::pair<std::string, std::string>>{
             {"a@example.org\r\nBcc: all@example.org", "Hi"}, {"a@example.org", "Hi\nBcc: all@example.org"}}) {
        const auto error = errorOf<TarvikConnectorError>(
            [&] { TarvikGmailConnector().send(mail.first, mail.second, "body"); });
        EXPECT_EQ(error->errorDescription(),
                  "The recipient or the subject holds a line break, so the mail was not sent.");
    }
    // The check comes before any traffic: neither a renewal nor a send has reached the server.
    EXPECT_TRUE(server.requests().empty());

    acceptOnly("/gmail/v1/users/me/messages/send", "fresh", R"({"id":"abc"})");
    answer("google", 200, R"({"access_token":"fresh"})");
    EXPECT_EQ(TarvikGmailConnector().send("a@example.org", "Hi", "Two\nlines"), "Sent, message abc.");

    const auto sent = requestsTo("/gmail/v1/users/me/messages/send");
    ASSERT_EQ(sent.size(), 2u); // refused, renewed, sent
    const std::string raw = tarvik::json::parse(sent.back().body).at("raw");
    // The message must be in the URL-safe base64 alphabet without padding, so none of these three
    // characters may appear.
    EXPECT_EQ(raw.find_first_of("+/="), std::string::npos);
    const auto decoded = tarvik::base64UrlDecode(raw);
    ASSERT_TRUE(decoded);
    // The subject goes out as an encoded word, "Hi" being SGk= in base64, which lets it hold any
    // UTF-8 text. An empty line separates the headers from the body, whose own line break is kept.
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()),
              "To: a@example.org\nSubject: =?UTF-8?B?SGk=?=\nMIME-Version: 1.0\nContent-Type: text/plain; "
              "charset=\"UTF-8\"\n\nTwo\nlines");

    answerAt("/gmail/v1/users/me/messages/send", 200, "{}");
    EXPECT_EQ(TarvikGmailConnector().send("a@example.org", "Hi", "b"), "Sent.");
}

TEST_F(AccountConnectorTest, CalendarListsComingEventsAndCreatesOne)
{
    connect(ConnectorKind::calendar, "token");
    // The first event has both a time and a date, and the time wins. The second has a date alone
    // and no title, and the third is dropped for want of an id.
    answerAt("/calendar/v3/calendars/primary/events", 200, R"({"items":[
        {"id":"e1","summary":"Dentist","start":{"dateTime":"2026-01-02T09:00:00Z","date":"2026-01-02"}},
        {"id":"e2","start":{"date":"2026-01-05"}},
        {"summary":"no id"}]})");
    const auto items = TarvikCalendarConnector().search(" dentist ");
    EXPECT_EQ(items,
              (std::vector<TarvikConnectorItem>{{"e1", "Dentist", "2026-01-02T09:00:00Z", ConnectorKind::calendar},
                                                {"e2", "(no title)", "2026-01-05", ConnectorKind::calendar}}));
    // The target is compared up to timeMin= and again from &q= on, so the time value between them
    // is not checked. Google Calendar accepts ordering by start time only when recurring events
    // are expanded into single ones.
    const auto target = server.requests().back().target;
    EXPECT_TRUE(target.starts_with("/calendar/v3/calendars/primary/events?singleEvents=true&orderBy=startTime&"
                                   "maxResults=10&timeMin="))
        << target;
    EXPECT_TRUE(target.ends_with("&q=dentist")) << target;
    TarvikCalendarConnector().search("  ");
    EXPECT_EQ(queryItem(server.requests().back().target, "q"), "");

    // Registered with a plain space, while the request must carry it as %20.
    answerAt("/calendar/v3/calendars/primary/events/e 2", 200, R"({"start":{"date":"2026-01-05"}})");
    EXPECT_EQ(TarvikCalendarConnector().fetch("e 2"), "(no title)\nWhen: 2026-01-05");
    EXPECT_EQ(server.requests().back().target, "/calendar/v3/calendars/primary/events/e%202");

    // Creating an event uses the same path as listing, so this reply replaces the list. The result
    // quotes the link from it.
    answerAt("/calendar/v3/calendars/primary/events", 200, R"({"htmlLink":"https://calendar/e3"})");
    EXPECT_EQ(TarvikCalendarConnector().createEvent("Call", "2026-01-02T09:00:00+01:00", "2026-01-02T09:15:00+01:00",
                                                    std::string(), std::nullopt),
              "Created: https://calendar/e3");
    const auto posted = tarvik::json::parse(server.requests().back().body);
    // Compares the whole body, so the empty string and the absent value passed above must leave no
    // keys behind.
    EXPECT_EQ(posted, (tarvik::json::Value{{"summary", "Call"},
                                           {"start", {{"dateTime", "2026-01-02T09:00:00+01:00"}}},
                                           {"end", {{"dateTime", "2026-01-02T09:15:00+01:00"}}}}));
}

TEST_F(AccountConnectorTest, OutlookReadsTheAccountAndMessagesThroughGraph)
{
    connect(ConnectorKind::outlook, "token");
    // With neither a display name nor a mail address in the reply, the principal name fills both
    // lines. The next reply has both, and each goes to its own place.
    answerAt("/v1.0/me", 200, R"({"userPrincipalName":"ada@contoso.org"})");
    EXPECT_EQ(TarvikOutlookConnector().fetch("outlook-profile"), "ada@contoso.org\nada@contoso.org");
    answerAt("/v1.0/me", 200, R"({"displayName":"Ada","mail":"ada@example.org"})");
    EXPECT_EQ(TarvikOutlookConnector().search("").front(),
              (TarvikConnectorItem{"outlook-profile", "Ada", "ada@example.org", ConnectorKind::outlook}));

    // The second message has no subject and no sender, so it gets the placeholder and the address
    // of the account itself.
    answerAt("/v1.0/me/messages", 200, R"({"value":[
        {"id":"o1","subject":"Invoice","from":{"emailAddress":{"address":"b@x.org"}}},
        {"id":"o2"}]})");
    EXPECT_EQ(TarvikOutlookConnector().search("invoice"),
              (std::vector<TarvikConnectorItem>{{"o1", "Invoice", "b@x.org", ConnectorKind::outlook},
                                                {"o2", "(no subject)", "ada@example.org", ConnectorKind::outlook}}));
    // The message list is the last request, unlike in the Gmail search, because subject and sender
    // come with the list and no request per message follows.
    const auto target = server.requests().back().target;
    // Graph expects the search text inside double quotes, so they are part of the value.
    EXPECT_EQ(queryItem(target, "$search"), "\"invoice\"");
    EXPECT_EQ(queryItem(target, "$top"), "10");
    EXPECT_EQ(queryItem(target, "$select"), "id,subject,from,receivedDateTime");

    answerAt("/v1.0/me/messages/o1", 200, R"({"subject":"Invoice","receivedDateTime":"2026-01-02"})");
    // The sender and the body are absent from the reply: the From line stays blank, and nothing
    // follows the empty line.
    EXPECT_EQ(TarvikOutlookConnector().fetch("o1"), "From: \nSubject: Invoice\nDate: 2026-01-02\n\n");
}
