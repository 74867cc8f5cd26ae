/*
 * Runs the built application with -sendmail and -connectors against a loopback backend, a loopback
 * sign-in provider and a fake of Google's interfaces, then compares the printed text with what the
 * fake received. Tokens get into the application's secrets file either by keep or through the
 * backend's sign-in, and the application reads them there on its next run. The fake keeps created
 * events, files and mails between runs, so a later run can read back what an earlier one wrote.
 * The last tests call the line-making functions directly, without a server.
 */
#include "BackendSupport/LoopbackOAuthProvider.hpp"
#include "TarvikBackend/Exchange.hpp"
#include "TarvikMacApp/Diagnostics/ConnectorsScenario.hpp"
#include "TarvikMacApp/Diagnostics/DiagnosticRunFixture.hpp"
#include "TarvikMacApp/Diagnostics/MailScenario.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Time.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tarvik::testing {
namespace googleScenarios {

using Kind = TarvikConnectorKind;

// Starts with its own line break, so a heading follows the text before it after an empty line, and
// section can find headings by this text alone.
const std::string rule = "\n\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500 ";
const std::string grantedScopes = "https://www.googleapis.com/auth/gmail.send "
                                  "https://www.googleapis.com/auth/calendar.events "
                                  "https://www.googleapis.com/auth/drive.file";

LoopbackReply googleJson(int status, const json::Value& body)
{
    return {.status = status, .body = body.dump(), .contentType = "application/json"};
}

// Gives the first value under the name, or an empty text when there is none. It reads posted
// bodies as well as the fragment of the sign-in link, which has the same form.
std::string formItem(const std::string& body, const std::string& name)
{
    for (const auto& [key, value] : backend::formItems(body)) {
        if (key == name)
            return value;
    }
    return {};
}

// Google's token information, Gmail, Calendar and Drive on loopback, answering in their documented
// formats. Every token is good until it is killed; the calendar starts with seven coming events.
class FakeGoogle {
public:
    // Seven events are more than the five the application lists, so the tests can tell the count
    // from the listing. Their dates lie far ahead so that they stay in the future, and the "0" put
    // before the day holds only for one digit.
    FakeGoogle()
    {
        for (int day = 1; day <= 7; ++day)
            m_events.push_back({{"kind", "calendar#event"},
                                {"id", "seed" + std::to_string(day)},
                                {"summary", "Stand-up " + std::to_string(day)},
                                {"start", {{"dateTime", "2099-01-0" + std::to_string(day) + "T09:00:00Z"}}},
                                {"end", {{"dateTime", "2099-01-0" + std::to_string(day) + "T09:15:00Z"}}}});
        server.handle("/oauth2/v3/tokeninfo", [this](const LoopbackRequest& request) { return tokenInfo(request); });
        server.handle("/gmail/v1/users/me/messages/send", [this](const LoopbackRequest& request) {
            // The handlers and the reading methods share the lists below, so each takes this lock
            // before touching them.
            std::lock_guard lock(m_mutex);
            if (!accepts(request.header("authorization")))
                return refused();
            // Gmail takes the whole message as base64url in "raw". It is decoded here so that the
            // tests can compare headers and text as they were written.
            const auto raw = base64UrlDecode(json::parse(request.body).at("raw").get<std::string>());
            m_mails.emplace_back(raw->begin(), raw->end());
            return googleJson(200,
                              {{"id", "18c2f0a4b5d6e7f8"}, {"threadId", "18c2f0a4b5d6e7f8"}, {"labelIds", {"SENT"}}});
        });
        server.handle("/calendar/v3/calendars/primary/events",
                      [this](const LoopbackRequest& request) { return calendarEvents(request); });
        server.handle("/drive/v3/files", [this](const LoopbackRequest& request) { return driveFiles(request); });
        server.handle("/upload/drive/v3/files",
                      [this](const LoopbackRequest& request) { return driveUpload(request); });
    }

    // From now on the token is refused everywhere, as an expired one is.
    void kill(const std::string& token)
    {
        std::lock_guard lock(m_mutex);
        // Both accepts and tokenInfo look here, so a killed token gets 401 from the interfaces and
        // 400 from the token information.
        m_dead.insert(token);
    }
    // The token information service answers every request with `reply`.
    void answerTokenInformation(LoopbackReply reply)
    {
        std::lock_guard lock(m_mutex);
        // Stays in force for all later requests until another reply replaces it, and is used
        // before the token is looked at, so kill then changes nothing in that service.
        m_tokenInformation = std::move(reply);
    }
    std::vector<json::Value> createdEvents() const
    {
        // Holds only what was posted by the application; the seven starting events are not among
        // them.
        std::lock_guard lock(m_mutex);
        return m_created;
    }
    std::vector<std::string> mailsSent() const
    {
        std::lock_guard lock(m_mutex);
        return m_mails;
    }
    // The tokens asked about, in order.
    std::vector<std::string> tokensAskedAbout() const
    {
        // Taken from the server's own record of requests, so a question is counted whatever the
        // answer was, a fixed reply included.
        std::vector<std::string> tokens;
        for (const auto& request : server.requests()) {
            if (request.target.starts_with("/oauth2/v3/tokeninfo"))
                tokens.push_back(formItem(request.body, "access_token"));
        }
        return tokens;
    }

    LoopbackServer server;
    // Given as the token's email and as the calendar's name. A test that wants another owner sets
    // it before its run.
    std::string owner = "ada@example.org";

private:
    // The caller must hold the lock. "Bearer " is seven characters, so a longer header carries
    // some token, and any token that was not killed will do; this is why tests can make up their
    // own.
    bool accepts(const std::string& authorization) const
    {
        return authorization.starts_with("Bearer ") && authorization.size() > 7 &&
               !m_dead.contains(authorization.substr(7));
    }

    static LoopbackReply refused()
    {
        return googleJson(401, {{"error",
                                 {{"code", 401},
                                  {"message", "Request had invalid authentication credentials."},
                                  {"status", "UNAUTHENTICATED"}}}});
    }

    LoopbackReply tokenInfo(const LoopbackRequest& request)
    {
        std::lock_guard lock(m_mutex);
        // A fixed reply wins over the checks below, whatever token was sent.
        if (m_tokenInformation)
            return *m_tokenInformation;
        const std::string token = formItem(request.body, "access_token");
        // The token counts only when posted in the body. One sent in the address is answered like
        // a dead one, so the application could not pass by putting it there.
        if (request.method != "POST" || token.empty() || m_dead.contains(token))
            return googleJson(400, {{"error", "invalid_token"}, {"error_description", "Invalid Value"}});
        // Numbers and truth values are given as texts, as this service writes them. The
        // application relies on that: an expires_in that is a number reads as missing.
        return googleJson(200, {{"azp", LoopbackOAuthProvider::clientID},
                                {"aud", LoopbackOAuthProvider::clientID},
                                {"sub", "110248495921238986420"},
                                {"scope", grantedScopes},
                                {"exp", "1765703599"},
                                {"expires_in", "3599"},
                                {"email", owner},
                                {"email_verified", "true"},
                                {"access_type", "offline"}});
    }

    LoopbackReply calendarEvents(const LoopbackRequest& request)
    {
        // Taken once for the whole answer. accepts does not lock, and must not, because this mutex
        // cannot be taken twice by one thread.
        std::lock_guard lock(m_mutex);
        if (!accepts(request.header("authorization")))
            return refused();
        if (request.method == "POST") {
            auto event = json::parse(request.body);
            // Numbered by the events created so far, so the first is check1, the id in the link
            // the tests expect.
            const std::string id = "check" + std::to_string(m_created.size() + 1);
            event["kind"] = "calendar#event";
            event["id"] = id;
            event["status"] = "confirmed";
            event["htmlLink"] = "https://www.google.com/calendar/event?eid=" + id;
            // Kept twice: m_created is what the test inspects, m_events is what later searches go
            // through, so a read-back run can find the event.
            m_created.push_back(event);
            m_events.push_back(event);
            return googleJson(200, event);
        }
        // Without "q" the query is empty, and an empty text is found in every summary, so a plain
        // listing returns all events.
        const std::string query = LoopbackOAuthProvider::queryItem(request.target, "q");
        std::vector<json::Value> items;
        for (const auto& event : m_events) {
            if (event.at("summary").get<std::string>().find(query) != std::string::npos)
                items.push_back(event);
        }
        // Comparing the times as text gives their order in time because they are all written in
        // UTC in the same form. The check event, thirty days out, comes before those of 2099.
        std::sort(items.begin(), items.end(), [](const json::Value& a, const json::Value& b) {
            return a.at("start").at("dateTime").get<std::string>() < b.at("start").at("dateTime").get<std::string>();
        });
        // At most ten are returned. The smaller of the two sizes is used because resize would
        // otherwise fill a short list up with empty values.
        items.resize(std::min<std::size_t>(items.size(), 10));
        return googleJson(200, {{"kind", "calendar#events"}, {"summary", owner}, {"items", items}});
    }

    LoopbackReply driveFiles(const LoopbackRequest& request)
    {
        std::lock_guard lock(m_mutex);
        if (!accepts(request.header("authorization")))
            return refused();
        const std::string query = LoopbackOAuthProvider::queryItem(request.target, "q");
        const std::string marker = "name contains '";
        const auto start = query.find(marker);
        // The text between the quotes. For name contains 'abc' the marker starts at 0 and is 15
        // long, and the closing quote is at 18, so 18 - 0 - 15 = 3 characters are taken. A query
        // without the marker gives an empty part, which matches each file.
        const std::string part = start == std::string::npos
                                     ? std::string()
                                     : query.substr(start + marker.size(),
                                                    query.find('\'', start + marker.size()) - start - marker.size());
        // Made an array from the start, so that a search with no match still answers with an empty
        // list.
        json::Value files = json::Value::array();
        for (const auto& file : m_files) {
            if (file.at("name").get<std::string>().find(part) != std::string::npos)
                files.push_back(file);
        }
        return googleJson(200, {{"kind", "drive#fileList"}, {"incompleteSearch", false}, {"files", files}});
    }

    LoopbackReply driveUpload(const LoopbackRequest& request)
    {
        std::lock_guard lock(m_mutex);
        if (!accepts(request.header("authorization")))
            return refused();
        // The first part of the multipart body is the file's metadata.
        const auto begin = request.body.find("\r\n\r\n") + 4;
        // The metadata runs from the empty line that ends the first part's headers to the line
        // break before the next boundary. The 4 added above steps over the two line breaks
        // themselves.
        const auto metadata = json::parse(request.body.substr(begin, request.body.find("\r\n--", begin) - begin));
        const std::string id = "doc-" + std::to_string(m_files.size() + 1);
        // Stored under the name it was sent with, which is what makes the search that follows in
        // the same run find it.
        m_files.push_back(
            {{"kind", "drive#file"}, {"id", id}, {"name", metadata.at("name")}, {"mimeType", metadata.at("mimeType")}});
        return googleJson(200, {{"id", id},
                                {"name", metadata.at("name")},
                                {"webViewLink", "https://docs.google.com/document/d/" + id + "/edit"}});
    }

    // Mutable so that the const reading methods can lock it too.
    mutable std::mutex m_mutex;
    std::set<std::string> m_dead;
    std::optional<LoopbackReply> m_tokenInformation;
    std::vector<json::Value> m_events;
    std::vector<json::Value> m_created;
    std::vector<json::Value> m_files;
    std::vector<std::string> m_mails;
};

// The built application against the real backend, whose Google client signs in at a loopback
// provider, and Google's interfaces answering from a fake.
class GoogleScenarioRunTest : public DiagnosticRunTest {
protected:
    void SetUp() override
    {
        // Must be set before the base SetUp, which reads it while configuring the backend. Set
        // later, the backend's Google client would not point at the loopback provider.
        moreBackendOptions = [this](backend::BackendOptions& options) { oauth.configure(options.accounts.google); };
        // Copied into the application's environment at each run, so a test can change it between
        // two runs.
        environment["TARVIK_GOOGLE_API"] = google.server.url("");
        DiagnosticRunTest::SetUp();
    }

    // Runs `use` over the secrets the application keeps.
    template <class Use>
    static void withApplicationSecrets(Use&& use)
    {
        // The store in use is put back afterwards, so the secrets file is in place only while the
        // given function runs. A new store object is made each time, so nothing held from before a
        // run of the application is used again.
        const auto memory = TarvikKeychain::store();
        TarvikKeychain::useStore(std::make_shared<FileSecretStore>(folders::appFolder() / "secrets.json"));
        use();
        TarvikKeychain::useStore(memory);
    }
    static void keep(const std::string& account, const std::string& value)
    {
        // A failed ASSERT returns only from this small function, so the earlier store is still put
        // back.
        withApplicationSecrets([&] { ASSERT_TRUE(TarvikKeychain::set(value, account)); });
    }
    static std::string kept(const std::string& account)
    {
        std::string value;
        // A missing secret reads as an empty text, the same as one saved empty.
        withApplicationSecrets([&] { value = TarvikKeychain::get(account).value_or(""); });
        return value;
    }

    // Connects `kind` as the connectors sheet does: the backend signs in at the provider and hands
    // the provider's tokens back to the application, which keeps them.
    void connectThroughBackend(Kind kind)
    {
        const auto toProvider = call("GET", "/auth/v1/authorize?provider=google&redirect_to=viruviredaro%3A%2F%2Fauth-"
                                            "callback&scopes=openid&access_type=offline&prompt=consent&state=s");
        ASSERT_EQ(toProvider.status, 302) << toProvider.body;
        const std::string back = oauth.approve(toProvider.header("location").value_or(""));
        // The provider sends the browser back to a full address on the backend. call takes only
        // the part after the server's root, so the root is cut off.
        const auto toApplication = call("GET", back.substr(server->url().size()));
        ASSERT_EQ(toApplication.status, 303) << toApplication.body;
        // The tokens come after the "#" of the link, written like a form, which is why formItem
        // can read them.
        const std::string link = toApplication.header("location").value_or("");
        const std::string fragment = link.substr(link.find('#') + 1);
        // The access token and the refresh token are kept under separate accounts. The second lets
        // the application renew the first through the backend.
        keep(connectorKind::keychainAccount(kind), formItem(fragment, "provider_token"));
        keep(connectorKind::secondaryAccount(kind), formItem(fragment, "provider_refresh_token"));
    }

    // The section under `title`, up to the next heading.
    static std::string section(const std::string& output, const std::string& title)
    {
        // The title has to stand between the rule and a line break, so the same words elsewhere in
        // the output are not taken for a heading. A section that is absent gives a text of its
        // own, which sets it apart from one that is there and empty.
        const auto start = output.find(rule + title + "\n");
        if (start == std::string::npos)
            return "(no section " + title + ")";
        const auto body = start + rule.size() + title.size() + 1;
        // For the last section no further rule is found, and the count becomes so large that
        // substr takes all that is left.
        return output.substr(body, output.find(rule, body) - body);
    }

    // Whether any file the application wrote under its home, but the secrets file, holds `text`.
    bool anyFileHolds(const std::string& text) const
    {
        // The secrets file is left out because the token belongs there; in any other file, such as
        // a log, it would be a leak.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
            if (!entry.is_regular_file() || entry.path().filename() == "secrets.json")
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream contents;
            contents << file.rdbuf();
            if (contents.str().find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    LoopbackOAuthProvider oauth;
    FakeGoogle google;
};

TEST_F(GoogleScenarioRunTest, SendMailWritesOnlyToTheTokensOwnerWithTheTokenInTheBodyAlone)
{
    // Not being connected is an answer and not a failure, so the exit code is 0. The unknown
    // option below gives 2.
    const auto unconnected = run({"-sendmail"});
    EXPECT_EQ(unconnected.exitCode, 0) << unconnected.errorOutput;
    EXPECT_EQ(unconnected.output, "Gmail is not connected\n");

    // A token holding what an address would read as its own parts.
    const std::string token = "ya29.a&b#c=d+e/f";
    keep("connector.gmail", token);
    google.owner = "owner@example.org";
    // No option names another address: one that tries is refused before anything is sent.
    const auto elsewhere = run({"-sendmail", "-to", "someone@example.org"});
    EXPECT_EQ(elsewhere.exitCode, 2) << elsewhere.output;
    EXPECT_TRUE(google.mailsSent().empty());
    const auto sent = run({"-sendmail"});
    EXPECT_EQ(sent.exitCode, 0) << sent.errorOutput;
    EXPECT_EQ(sent.output, "sending to owner@example.org, which is the account that granted this\n"
                           "PASS: Gmail accepted it, message Sent, message 18c2f0a4b5d6e7f8.\n");
    const auto mails = google.mailsSent();
    // Exactly one mail: the run with the extra option added none. The test stops here otherwise,
    // since the next lines read the first entry.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mails[0].starts_with("To: owner@example.org\n")) << mails[0];
    EXPECT_NE(mails[0].find("\n\nThis was sent by ViruviRedaro to check that sending works.\n\nIt went out as you"),
              std::string::npos);

    // The first request the fake received belongs to the run that sent, because the two runs
    // before it had no reason to reach Google.
    const auto asked = google.server.requests().front();
    EXPECT_EQ(asked.method, "POST");
    EXPECT_EQ(asked.target, "/oauth2/v3/tokeninfo");
    EXPECT_EQ(asked.header("content-type"), "application/x-www-form-urlencoded");
    // Each character with a meaning in a form is encoded: & as %26, # as %23, = as %3D, + as %2B
    // and / as %2F. A bare + would be read as a space, and a bare & would cut the token short.
    EXPECT_EQ(asked.body, "access_token=ya29.a%26b%23c%3Dd%2Be%2Ff");
    // Covers the sending request as well as the token question: addresses are often logged, so the
    // token may stand only in a body or a header.
    for (const auto& request : google.server.requests())
        EXPECT_EQ(request.target.find("ya29"), std::string::npos) << request.target;
    EXPECT_EQ(sent.errorOutput.find("ya29"), std::string::npos);
    EXPECT_FALSE(anyFileHolds("ya29")) << "the token reaches no log";
}

TEST_F(GoogleScenarioRunTest, SendMailNeverSendsWithoutAnAddressFromGoogle)
{
    keep("connector.gmail", "ya29.token");
    const std::string notSending = "could not tell whose account this is \u2014 not sending\n";
    // Each answer lacks a usable address in another way: no JSON, an error, an email that is a
    // number, an empty email, and a list where an object is expected. The status 200 of most of
    // them must not be enough to send.
    const struct {
        LoopbackReply answer;
        std::string printed;
    } cases[] = {
        {{.body = "<html>Not JSON</html>", .contentType = "text/html"}, notSending},
        {googleJson(400, {{"error", "invalid_token"}, {"error_description", "Invalid Value"}}), notSending},
        {googleJson(200, {{"email", 42}, {"expires_in", "3599"}}), notSending},
        {googleJson(200, {{"email", ""}}), notSending},
        {googleJson(200, json::Value::array({{{"email", "ada@example.org"}}})), notSending},
    };
    for (const auto& [answer, printed] : cases) {
        google.answerTokenInformation(answer);
        const auto result = run({"-sendmail"});
        EXPECT_EQ(result.exitCode, 0) << answer.body;
        EXPECT_EQ(result.output, printed) << answer.body;
    }

    // Nothing is expected to listen on port 1, so the connection itself fails. Only the start of
    // the line is compared, since the rest is the error's own wording.
    environment["TARVIK_GOOGLE_API"] = "http://127.0.0.1:1";
    const auto unreachable = run({"-sendmail"});
    EXPECT_EQ(unreachable.exitCode, 0);
    EXPECT_TRUE(unreachable.output.starts_with("could not tell whose account this is: ")) << unreachable.output;
    // Checked once at the end for all the runs above, as the fake keeps its mails from run to run.
    EXPECT_TRUE(google.mailsSent().empty());
}

TEST_F(GoogleScenarioRunTest, ConnectorsWithNothingConnectedSaysSoAndChecksNoToken)
{
    const auto result = run({"-connectors"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, rule +
                                 "What is connected\n"
                                 "not connected  drive  (sign-in)\n"
                                 "not connected  gmail  (sign-in)\n"
                                 "not connected  calendar  (sign-in)\n"
                                 "\ntools an agent would be offered: web_search, web_fetch\n" +
                                 rule +
                                 "Are the tokens live, and for what\n"
                                 "gmail: nothing saved\n"
                                 "calendar: nothing saved\n"
                                 "drive: nothing saved\n");
    // With no token saved there is nothing to ask about, so Google must not be contacted at all.
    EXPECT_TRUE(google.server.requests().empty());
}

TEST_F(GoogleScenarioRunTest, ConnectorsWritesReadsBackAndTellsLiveFromDeadTokens)
{
    // The application needs its own sign-in here, because it renews the Google tokens through the
    // backend.
    signInAsTheApplicationDoes("ada@example.org");
    for (const Kind kind : {Kind::gmail, Kind::calendar, Kind::drive})
        connectThroughBackend(kind);
    keep("connector.github", "ghp_key");
    // The tokens as they were before the run, to show further down that those checked are renewed
    // ones.
    std::vector<std::string> before;
    for (const char* account : {"connector.gmail", "connector.calendar", "connector.drive"})
        before.push_back(kept(account));

    // The times before and after the run enclose the moment at which the application works out the
    // event's start.
    const Date started = SystemClock::shared().now();
    const auto written = run({"-connectors"});
    const Date ended = SystemClock::shared().now();
    EXPECT_EQ(written.exitCode, 0) << written.errorOutput;
    // The count names all seven events, while only the first five are listed.
    std::string comingUp = "7 event(s) coming up\n";
    for (int day = 1; day <= 5; ++day)
        comingUp += "  Stand-up " + std::to_string(day) + " \u2014 2099-01-0" + std::to_string(day) + "T09:00:00Z\n";
    const std::string live = ": LIVE \u2014 ada@example.org, expires 3599s\n  may: " + grantedScopes + "\n";
    // Compared whole, so the order of the sections is fixed too. The pasted GitHub key adds the
    // two repository tools at the end of the offer, and the document is found by the search only
    // because it was saved just before.
    EXPECT_EQ(written.output,
              rule +
                  "What is connected\n"
                  "connected  github  (pasted key)\n"
                  "connected  drive  (sign-in)\n"
                  "connected  gmail  (sign-in)\n"
                  "connected  calendar  (sign-in)\n"
                  "\ntools an agent would be offered: web_search, web_fetch, read_calendar, "
                  "add_to_calendar, send_email, save_to_drive, search_drive, find_repository, read_repository\n" +
                  rule + "Calendar \u2014 reading\n" + comingUp + rule +
                  "Calendar \u2014 writing one and taking it back out\n"
                  "created: Created: https://www.google.com/calendar/event?eid=check1\n"
                  "NOTE: delete this one from your calendar, or leave it, it is thirty days out and fifteen minutes "
                  "long\n" +
                  rule +
                  "Drive \u2014 writing a document\n"
                  "saved: ViruviRedaro connector check\n"
                  "link:  https://docs.google.com/document/d/doc-1/edit\n" +
                  rule +
                  "Drive \u2014 finding what was saved from here\n"
                  "1 document(s) this app can see\n"
                  "  ViruviRedaro connector check\n" +
                  rule +
                  "Gmail\n"
                  "connected, and sending is the only thing it can do now.\n"
                  "Not exercised here: sending an email cannot be taken back, so it needs asking first rather than "
                  "a probe deciding.\n" +
                  rule + "Are the tokens live, and for what\ngmail" + live + "calendar" + live + "drive" + live);
    EXPECT_TRUE(google.mailsSent().empty());

    // The event starts thirty days after the run, in UTC, and lasts fifteen minutes.
    const auto created = google.createdEvents();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].at("summary"), "ViruviRedaro connector check \u2014 safe to delete");
    EXPECT_EQ(created[0].at("description"), "Created while checking that the calendar connector works.");
    const std::string starts = created[0].at("start").at("dateTime").get<std::string>();
    const auto start = parseIso8601(starts);
    const auto end = parseIso8601(created[0].at("end").at("dateTime").get<std::string>());
    ASSERT_TRUE(start && end);
    EXPECT_TRUE(starts.ends_with("Z")) << starts;
    // Thirty days are 30 * 86,400 = 2,592,000 seconds. The event's time is written in whole
    // seconds, so it may lie up to one second before the exact moment; hence the allowance.
    EXPECT_GE(start->secondsSince(started.adding(2'592'000)), -1);
    EXPECT_LE(start->secondsSince(ended.adding(2'592'000)), 1);
    EXPECT_EQ(end->secondsSince(*start), 900);

    // Each token checked is the one renewed through the backend, and kept.
    const auto asked = google.tokensAskedAbout();
    // Asked in the order gmail, calendar, drive, the order in which before was filled, so one
    // index serves both lists.
    ASSERT_EQ(asked.size(), 3u);
    for (std::size_t index = 0; index < asked.size(); ++index) {
        EXPECT_NE(asked[index], before[index]);
        EXPECT_EQ(asked[index], kept(index == 0   ? "connector.gmail"
                                     : index == 1 ? "connector.calendar"
                                                  : "connector.drive"));
    }

    // Drive's account is taken back at Google: its refresh is refused and its token dies.
    oauth.revoke(kept("connector.drive.refresh"));
    // Killing the token alone might not show as dead, since the application could renew it; with
    // the refresh token revoked as well, it is left with this one.
    google.kill(kept("connector.drive"));
    const auto found = run({"-connectors", "-readback"});
    EXPECT_EQ(found.exitCode, 0) << found.errorOutput;
    // An empty text means that the heading is printed with nothing under it. A missing heading
    // would give the "(no section" text and fail.
    EXPECT_EQ(section(found.output, "Calendar \u2014 writing one and taking it back out"), "");
    EXPECT_EQ(section(found.output, "Drive \u2014 writing a document"), "");
    const std::string check = "ViruviRedaro connector check \u2014 safe to delete";
    // The event is the one written by the first run. The search by its title leaves out the seven
    // others, so exactly one is found, with the same start.
    EXPECT_EQ(section(found.output, "Is the event really in the calendar?"),
              "PASS: found 1 \u2014 " + check + "\n  " + check + " \u2014 " + starts + "\n");
    EXPECT_LT(found.output.find(rule + "Gmail\n"), found.output.find(rule + "Is the event really in the calendar?"));
    // Drive's dead token does not stop the check or change the lines of the other two.
    EXPECT_EQ(section(found.output, "Are the tokens live, and for what"),
              "gmail" + live + "calendar" + live + "drive: DEAD \u2014 Invalid Value\n");
    EXPECT_EQ(google.createdEvents().size(), 1u) << "a read-back writes nothing";
}

TEST_F(GoogleScenarioRunTest, ConnectorsReportsEachFailingCallAndGoesOn)
{
    // Made-up tokens are enough here, as the fake accepts whatever has not been killed. No refresh
    // token is saved with them.
    keep("connector.calendar", "ya29.calendar-token");
    keep("connector.drive", "ya29.drive-token");
    const LoopbackReply backendError = googleJson(
        500, {{"error", {{"code", 500}, {"message", "Backend Error"}, {"status", "INTERNAL"}}}});
    // Both reading and creating an event use this address, so one fixed reply makes the two
    // sections fail.
    google.server.reply("/calendar/v3/calendars/primary/events", backendError);
    google.server.reply("/upload/drive/v3/files", backendError);
    google.server.reply("/drive/v3/files", googleJson(403, {{"error", {{"code", 403}, {"message", "Forbidden"}}}}));
    // The token information answers with the calendar's token in its text, as an echoing proxy
    // would: the line of the token checked never shows it.
    google.answerTokenInformation({.status = 400, .body = "bad token ya29.calendar-token"});

    const auto result = run({"-connectors"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    // Each section words its failure in its own way: reading gives the status alone, creating adds
    // Google's message, and the Drive lines give the message without the status.
    EXPECT_EQ(section(result.output, "Calendar \u2014 reading"), "FAILED: HTTP 500\n");
    EXPECT_EQ(section(result.output, "Calendar \u2014 writing one and taking it back out"),
              "FAILED to create: HTTP 500: Backend Error\n");
    EXPECT_EQ(section(result.output, "Drive \u2014 writing a document"), "FAILED to save: Backend Error\n");
    EXPECT_EQ(section(result.output, "Drive \u2014 finding what was saved from here"),
              "FAILED to search: Forbidden Connect Google Drive again in Connectors.\n");
    const std::string tokens = section(result.output, "Are the tokens live, and for what");
    // Only the start is compared: the calendar line in full with its token blanked out, and for
    // Drive just that it is dead.
    EXPECT_TRUE(tokens.starts_with("gmail: nothing saved\ncalendar: DEAD \u2014 bad token [redacted]\ndrive: DEAD"))
        << tokens;

    // The calendar now answers properly but holds nothing, which must read as an event that is
    // lost. The next run cannot reach the calendar at all, and that must read as not having been
    // able to look.
    google.server.reply("/calendar/v3/calendars/primary/events", googleJson(200, {{"items", json::Value::array()}}));
    const auto readBack = run({"-connectors", "-readback"});
    EXPECT_EQ(section(readBack.output, "Is the event really in the calendar?"),
              "FAILED: it was created and cannot be found\n");
    environment["TARVIK_GOOGLE_API"] = "http://127.0.0.1:1";
    const auto unreachable = run({"-connectors", "-readback"});
    const std::string looked = section(unreachable.output, "Is the event really in the calendar?");
    EXPECT_TRUE(looked.starts_with("could not look: ")) << looked;
    const std::string checked = section(unreachable.output, "Are the tokens live, and for what");
    EXPECT_TRUE(checked.starts_with("gmail: nothing saved\ncalendar: could not check \u2014 ")) << checked;
}

TEST(GoogleScenarioLines, TokenInformationReadsAsLiveOrDead)
{
    // The "é" takes two bytes in UTF-8, so with 199 letters before it the first of them is byte
    // 200 and the second falls outside the cut.
    const std::string accented = std::string(199, 'a') + "\u00e9tait";
    // The status alone decides between LIVE and DEAD: a 200 whose body is no JSON is still live,
    // with question marks for what is unknown. A dead line shows error_description when there is
    // one, and otherwise the body itself.
    const struct {
        int status;
        std::string body;
        std::vector<std::string> lines;
    } cases[] = {
        {200,
         R"({"email":"ada@example.org","expires_in":"3599","scope":"openid"})",
         {"gmail: LIVE \u2014 ada@example.org, expires 3599s", "  may: openid"}},
        // Values that are not texts count as missing.
        {200,
         R"({"email":"ada@example.org","expires_in":3599})",
         {"gmail: LIVE \u2014 ada@example.org, expires ?s", "  may: ?"}},
        {200, "not json", {"gmail: LIVE \u2014 ?, expires ?s", "  may: ?"}},
        {400, R"({"error":"invalid_token","error_description":"Invalid Value"})", {"gmail: DEAD \u2014 Invalid Value"}},
        {401, R"({"error":"invalid_token"})", {"gmail: DEAD \u2014 {\"error\":\"invalid_token\"}"}},
        // The body shown is cut at 200 bytes, inside the "é" here, which reads as a replacement.
        {502, accented, {"gmail: DEAD \u2014 " + std::string(199, 'a') + "\ufffd"}},
        // No answer at all.
        {0, "", {"gmail: DEAD \u2014 "}},
    };
    for (const auto& [status, body, lines] : cases)
        EXPECT_EQ(TarvikMacScenario::tokenLines("gmail", status, body), lines) << status << " " << body;
}

TEST(GoogleScenarioLines, OnlyConnectedKindsAndGooglesUnconnectedOnesAreListed)
{
    // Drive and Calendar are listed although they are not connected, because they are Google's.
    // Outlook is listed only because it is connected; other kinds that are not connected have no
    // line.
    const std::set<Kind> connected{Kind::github, Kind::outlook, Kind::gmail};
    EXPECT_EQ(TarvikMacScenario::connectionLines([&](Kind kind) { return connected.contains(kind); }),
              (std::vector<std::string>{"connected  github  (pasted key)", "not connected  drive  (sign-in)",
                                        "connected  gmail  (sign-in)", "connected  outlook  (sign-in)",
                                        "not connected  calendar  (sign-in)"}));
}

TEST(GoogleScenarioLines, TheCheckEventIsThirtyDaysOutForFifteenMinutesInUTC)
{
    // 23:50:07 at two hours ahead of UTC is 21:50:07Z. Thirty days from 16 December pass the end
    // of the year to 15 January, and fifteen minutes more pass the hour to 22:05:07Z.
    const auto times = TarvikMacScenario::checkEventTimes(*parseIso8601("2026-12-16T23:50:07+02:00"));
    EXPECT_EQ(times.starts, "2027-01-15T21:50:07Z");
    EXPECT_EQ(times.ends, "2027-01-15T22:05:07Z");
}

} // namespace googleScenarios
} // namespace tarvik::testing
