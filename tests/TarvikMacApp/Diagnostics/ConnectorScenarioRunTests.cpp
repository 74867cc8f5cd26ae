/*
 * Runs -vercelwhy, -github and -keyconnectors in the application and compares the printed text,
 * the requests the connector services receive and the keys left in the secrets file. A test stores
 * keys with `keep`, sets the services' replies, calls `run`, and then looks at the same store
 * through `held` and at the request log through `requestsUnder`. Two tests hold back GitHub's
 * answer to end or interrupt a run in the middle of its search and check that the trial keys are
 * still removed. The last two call the text helpers directly.
 */
#include "Support/FolderEvents.hpp"
#include "TarvikMacApp/Diagnostics/DiagnosticRunFixture.hpp"
#include "TarvikMacApp/Diagnostics/GitHubScenario.hpp"
#include "TarvikMacApp/Diagnostics/KeyConnectorsScenario.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvik::testing {

namespace connectorScenarioRuns {

// The text begins with a newline and ends with one, so expected outputs can be joined piece by
// piece, and a section that prints nothing is just its heading.
std::string headingLine(const std::string& title)
{
    return "\n\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500 " + title + "\n";
}

LoopbackReply jsonReply(std::string body, int status = 200)
{
    return {.status = status, .body = std::move(body), .contentType = "application/json"};
}

// The scenarios run by the built application, every connector's service a loopback stand-in
// under a path of its own, and the keys in the secrets file the application reads.
class ConnectorScenarioRunTest : public DiagnosticRunTest {
protected:
    void SetUp() override
    {
        // The variable name is built from the kind's id: "github" gives TARVIK_GITHUB_API, which
        // points to the path /github on the loopback server. The separate paths let one server
        // stand for all the services and its log be split by prefix.
        for (const auto kind : TarvikMacScenario::refusedKeyKinds()) {
            const std::string id(connectorKind::id(kind));
            environment["TARVIK_" + text::uppercased(id) + "_API"] = services.url("/" + id);
        }
        // The calendar is not among the kinds of the loop above, and its requests go to Google's
        // address, so that one is set by hand.
        environment["TARVIK_GOOGLE_API"] = services.url("/google");
        // The environment is filled in before the base SetUp, so the addresses are already there
        // when it runs.
        DiagnosticRunTest::SetUp();
    }

    void keep(const std::string& account, const std::string& value)
    {
        // This writes to the file the application reads, so a key has to be stored before the run
        // that should find it.
        secrets.set(TarvikKeychain::service, account, value);
    }
    // The kind is turned into its account name, for GitHub "connector.github", which some tests
    // below read back by that name.
    void keep(TarvikConnectorKind kind, const std::string& value) { keep(connectorKind::keychainAccount(kind), value); }
    std::optional<std::string> held(const std::string& account)
    {
        return secrets.get(TarvikKeychain::service, account);
    }

    // The log is never cleared within a test, so counts add up over several runs. The prefix is
    // compared with the whole target, query included.
    std::vector<LoopbackRequest> requestsUnder(const std::string& prefix) const
    {
        std::vector<LoopbackRequest> found;
        for (const auto& request : services.requests()) {
            if (request.target.starts_with(prefix))
                found.push_back(request);
        }
        return found;
    }

    LoopbackServer services;
    // The path is worked out when the fixture is constructed, after the base class but before
    // SetUp, so the application's folder has to be settled by then.
    FileSecretStore secrets{folders::appFolder() / "secrets.json"};
};

TEST_F(ConnectorScenarioRunTest, VercelWhyPrintsEachRawAnswerUnderItsHeading)
{
    // With no key stored the scenario prints one line and still ends with 0, since a missing
    // connection is a finding and not a failed run.
    const auto none = run({"-vercelwhy"});
    EXPECT_EQ(none.exitCode, 0) << none.errorOutput;
    EXPECT_EQ(none.output, "Vercel is not connected\n");

    const std::string token = "vercel-token-of-ada";
    keep(TarvikConnectorKind::vercel, token);
    const std::string forbidden = R"({"error":{"code":"forbidden","message":"Not authorized"}})";
    // The reply repeats the token on purpose: the output has to show [redacted] in its place, so
    // even a raw answer does not print the key.
    services.reply("/vercel/v2/user", jsonReply(R"({"user":{"username":"ada","echo":")" + token + R"("}})"));
    services.reply("/vercel/v2/teams", jsonReply(R"({"teams":[]})"));
    // 279 bytes, then a two-byte character across the 280-byte cut.
    const std::string projects = std::string(279, 'p') + "\u00e9 and the rest";
    // The same path serves both scopes, and the query tells them apart: with a team named by id or
    // slug the answer is a 403, without one it is the long list.
    services.handle("/vercel/v9/projects", [&](const LoopbackRequest& request) {
        const bool teamScoped = request.target.find("teamId=") != std::string::npos ||
                                request.target.find("slug=") != std::string::npos;
        return teamScoped ? jsonReply(forbidden, 403) : jsonReply(projects);
    });
    // This part is the same in both runs. The projects answer is cut at 280 bytes, 279 letters and
    // half of the accented one, and that half is shown as the replacement character. It stops
    // after the fourth heading because what follows depends on the team variables.
    const std::string personal = headingLine("Who this token is") + "200  /v2/user\n" +
                                 "    {\"user\":{\"username\":\"ada\",\"echo\":\"[redacted]\"}}\n" +
                                 headingLine("Teams") + "200  /v2/teams?limit=20\n    {\"teams\":[]}\n" +
                                 headingLine("Projects, personal scope") + "200  /v9/projects?limit=5\n    " +
                                 std::string(279, 'p') + "\ufffd\n" +
                                 headingLine("Projects, with the team the user belongs to");

    const auto noTeam = run({"-vercelwhy"});
    EXPECT_EQ(noTeam.exitCode, 0) << noTeam.errorOutput;
    EXPECT_EQ(noTeam.output, personal + "NOTE: name a team with TARVIK_VERCEL_TEAM_ID and TARVIK_VERCEL_TEAM_SLUG\n");
    // User, teams and personal projects make three requests. Without a team the fourth section
    // prints its note and asks nothing.
    EXPECT_EQ(requestsUnder("/vercel").size(), 3u);

    // The "&" and "=" in the id have to arrive as %26 and %3D. Left as they are, they would end
    // the team id early and add a second `limit` to the query.
    environment["TARVIK_VERCEL_TEAM_ID"] = "team_1&limit=100";
    environment["TARVIK_VERCEL_TEAM_SLUG"] = "ada-team";
    const auto withTeam = run({"-vercelwhy"});
    EXPECT_EQ(withTeam.exitCode, 0) << withTeam.errorOutput;
    EXPECT_EQ(withTeam.output, personal + "403  /v9/projects?limit=5&teamId=team_1%26limit%3D100\n    " + forbidden +
                                   "\n403  /v9/projects?limit=5&slug=ada-team\n    " + forbidden + "\n");
    const auto sent = requestsUnder("/vercel");
    // The three requests of the first run are still in the log, and the second adds five: the same
    // three, one by team id and one by slug.
    ASSERT_EQ(sent.size(), 8u);
    for (const auto& request : sent)
        EXPECT_EQ(request.header("authorization"), "Bearer " + token) << request.target;
}

TEST_F(ConnectorScenarioRunTest, GitHubListsSearchesByNameReadsBackAndFindsTheAgentTools)
{
    keep(TarvikConnectorKind::github, "ghp_person");
    // One private repository and eleven tools make twelve. The tools have no "private" field and
    // are listed as public.
    json::Value repositories = json::Value::array();
    repositories.push_back({{"full_name", "owner/repository-name"}, {"private", true}, {"default_branch", "main"}});
    for (int index = 1; index <= 11; ++index)
        repositories.push_back({{"full_name", "owner/tool-" + std::to_string(index)}, {"default_branch", "trunk"}});
    services.reply("/github/user/repos", jsonReply(json::dump(repositories)));
    // The description is longer than what is shown, so the read-back has to be cut.
    services.reply("/github/repos/owner/repository-name",
                   jsonReply(json::dump(json::Value{{"description", std::string(1000, 'd')}})));

    const auto result = run({"-github"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    // The count gives all twelve, but only eight are listed: the first repository and tools 1 to
    // 7.
    std::string listed = "12 item(s)\n  owner/repository-name \u2014 private \u00b7 main\n";
    for (int index = 1; index <= 7; ++index)
        listed += "  owner/tool-" + std::to_string(index) + " \u2014 public \u00b7 trunk\n";
    // The search text "rep" comes from "repository-name" and matches none of the tools. The
    // read-back is cut to 400 characters: the name takes 21, its newline 1, and 400 - 22 leaves
    // 378 of the description, with no mark after the cut.
    EXPECT_EQ(result.output, "checking GitHub\n" + headingLine("1. What the token can see") + listed +
                                 headingLine("2. Searching by name, the way the composer does") +
                                 "\u201crep\u201d matched 1: owner/repository-name\nPASS: filtering works\n" +
                                 headingLine("3. Reading one of them") +
                                 "PASS: owner/repository-name reads back as:\nowner/repository-name\n" +
                                 std::string(378, 'd') + "\n" +
                                 headingLine("4. What an agent is actually given for it") +
                                 "tools: web_search, web_fetch, find_repository, read_repository\n"
                                 "PASS: an agent can reach GitHub\n");
}

TEST_F(ConnectorScenarioRunTest, GitHubChecksTheKindWhichNames)
{
    // A kind the scenario does not know falls back to GitHub, which has no key at this point.
    const auto unknown = run({"-github", "-which", "gitlab"});
    EXPECT_EQ(unknown.exitCode, 0) << unknown.errorOutput;
    EXPECT_EQ(unknown.output, "checking GitHub\nGitHub is not connected\n");

    // A kind that gives agents no tools, connected and seeing nothing.
    keep(TarvikConnectorKind::sentry, "sntrys_person");
    services.reply("/sentry/organizations/", jsonReply("[]"));
    const auto sentry = run({"-github", "-which", "sentry"});
    EXPECT_EQ(sentry.exitCode, 0) << sentry.errorOutput;
    // With no items there is nothing to search for or read, so steps 2 and 3 are bare headings.
    // Step 4 still runs and lists just the two web tools.
    EXPECT_EQ(sentry.output,
              "checking Sentry\n" + headingLine("1. What the token can see") +
                  "0 item(s)\nSUSPECT: the token works but shows nothing \u2014 check what it may see\n" +
                  headingLine("2. Searching by name, the way the composer does") +
                  headingLine("3. Reading one of them") + headingLine("4. What an agent is actually given for it") +
                  "tools: web_search, web_fetch\nGAP: Sentry is connected and no agent tool exists for it\n");

    // The calendar gives agents tools of its own, so it is reachable.
    keep(TarvikConnectorKind::calendar, "ya29.person");
    // The same event is served in the list and under its own id, because step 3 reads back by id
    // what step 1 listed.
    const std::string event = R"({"id":"e1","summary":"Standup","start":{"dateTime":"2026-12-17T09:00:00Z"}})";
    services.reply("/google/calendar/v3/calendars/primary/events", jsonReply(R"({"items":[)" + event + "]}"));
    services.reply("/google/calendar/v3/calendars/primary/events/e1", jsonReply(event));
    const auto calendar = run({"-github", "-which", "calendar"});
    EXPECT_EQ(calendar.exitCode, 0) << calendar.errorOutput;
    // "Sta" is the start of "Standup", the event's title. Sentry is still connected here, yet the
    // tools line shows only what the calendar adds to the two web tools.
    EXPECT_EQ(calendar.output, "checking Google Calendar\n" + headingLine("1. What the token can see") +
                                   "1 item(s)\n  Standup \u2014 2026-12-17T09:00:00Z\n" +
                                   headingLine("2. Searching by name, the way the composer does") +
                                   "\u201cSta\u201d matched 1: Standup\nPASS: filtering works\n" +
                                   headingLine("3. Reading one of them") +
                                   "PASS: e1 reads back as:\nStandup\nWhen: 2026-12-17T09:00:00Z\n" +
                                   headingLine("4. What an agent is actually given for it") +
                                   "tools: web_search, web_fetch, read_calendar, add_to_calendar\n"
                                   "PASS: an agent can reach Google Calendar\n");
}

TEST_F(ConnectorScenarioRunTest, KeyConnectorsTryARefusedKeyAndLeaveTheKeychainAsFound)
{
    // These two entries were there before the run and have to survive it: a real key, and a site
    // without the key that goes with it.
    keep(TarvikConnectorKind::github, "ghp_real");
    keep("connector.sentry.site", "https://sentry.example.org");
    // The three Vercel paths refuse in the same words, so the expected line does not depend on
    // which of them is asked.
    services.reply("/vercel/v2/teams", jsonReply(R"({"error":{"message":"The token is not valid."}})", 403));
    services.reply("/vercel/v2/user", jsonReply(R"({"error":{"message":"The token is not valid."}})", 403));
    services.reply("/vercel/v9/projects", jsonReply(R"({"error":{"message":"The token is not valid."}})", 403));
    services.reply("/sentry/organizations/", {.status = 401, .body = "Unauthorized"});
    // No connector here answers a 401 with a bare status any more; Linear still does for a 400.
    services.reply("/linear/graphql", jsonReply(R"({"errors":[{"message":"Bad request"}]})", 400));
    // Figma accepts the key, which must be reported as suspect because the key is not a real one.
    services.reply("/figma/v1/me", jsonReply(R"({"handle":"ada"})"));
    services.reply("/notion/v1/search",
                   jsonReply(R"({"object":"error","status":401,"message":"API token is invalid."})", 401));
    // Slack refuses with status 200 and says so only in the body, so the expected line needs `ok`
    // to be read and not just the status.
    services.reply("/slack/api/auth.test", jsonReply(R"({"ok":false,"error":"invalid_auth"})"));
    services.reply("/resend/domains", jsonReply(R"({"statusCode":401,"message":"API key is invalid"})", 401));

    const auto result = run({"-keyconnectors"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    const std::string refused = TarvikConnectorError::unauthorised().errorDescription();
    // The nine lines come in a fixed order, one for each kind tried. Stripe has no reply set up
    // here, and its expected text is the localised message about the kind of key.
    EXPECT_EQ(result.output, headingLine("Each one, against its own service, with a key it will refuse") +
                                 "github: already connected for real \u2014 left alone\n"
                                 "vercel: says \u2014 The token is not valid.\n"
                                 "sentry: says \u2014 The key or account was refused. Connect it again.\n"
                                 "linear: UNHELPFUL \u2014 HTTP 400\n"
                                 "figma: answered with 1 item(s) for a key that is not real \u2014 SUSPECT\n"
                                 "notion: says \u2014 " +
                                 refused +
                                 "\n"
                                 "slack: says \u2014 " +
                                 refused +
                                 "\n"
                                 "resend: says \u2014 " +
                                 refused +
                                 "\n"
                                 "stripe: says \u2014 " +
                                 TarvikL10n::s("stripe.notpublishable") + "\n");

    // A connector with a real key is not contacted at all, so its service sees nothing of this
    // run.
    EXPECT_TRUE(requestsUnder("/github").empty());
    // The trial key is taken from the header Figma received, so the test need not know its value
    // to check that it is never printed. An empty one is ruled out first, since an empty text is
    // found in any output.
    const auto figma = requestsUnder("/figma");
    ASSERT_FALSE(figma.empty());
    const std::string testKey = figma.front().header("x-figma-token");
    EXPECT_FALSE(testKey.empty());
    EXPECT_EQ(result.output.find(testKey), std::string::npos);
    EXPECT_EQ(held("connector.github"), "ghp_real");
    for (const auto kind : TarvikMacScenario::refusedKeyKinds()) {
        // GitHub held a real key from the start, which was checked above. For the other kinds the
        // key must be gone again.
        if (kind == TarvikConnectorKind::github)
            continue;
        EXPECT_EQ(held(connectorKind::keychainAccount(kind)), std::nullopt) << connectorKind::id(kind);
        const auto second = connectorKind::secondaryAccount(kind);
        // Only Sentry's second account had a value before the run, so it is the only one that may
        // have one now. A site removed along with the trial key would fail here.
        EXPECT_EQ(held(second), kind == TarvikConnectorKind::sentry
                                    ? std::optional<std::string>("https://sentry.example.org")
                                    : std::nullopt)
            << second;
    }
}

TEST_F(ConnectorScenarioRunTest, KeyConnectorsFinishAndTakeTheirKeysAwayWhenAnotherProbeEndsFirst)
{
    // The sign-in gives "-whoami" a session to renew, and the failure of that renewal is what ends
    // the probe.
    signInAsTheApplicationDoes("ada@example.org");
    keep("connector.github.site", "acme");
    // GitHub's answer waits until "-whoami" has had its answer, so that probe ends first, in the
    // middle of the scenario's search: the scenario still goes on to its end and takes its keys away.
    std::mutex mutex;
    std::condition_variable changed;
    // Each flag is set by one handler and awaited by the other. The renewal waits for `searching`,
    // and the GitHub answer waits for `renewalAnswered`, which fixes the order however the two
    // probes are scheduled.
    bool searching = false;
    bool renewalAnswered = false;
    services.handle("/github/user/repos", [&](const LoopbackRequest&) {
        std::unique_lock lock(mutex);
        searching = true;
        changed.notify_all();
        // Waiting releases the mutex, so the other handler can take it and set its flag. The time
        // limit keeps the test from hanging if the renewal never comes.
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return renewalAnswered; });
        return jsonReply(R"({"message":"Bad credentials"})", 401);
    });
    // The backend fails the sign-in's renewal once that search is under way, which ends "-whoami"
    // with its "no session" line and leaves the sign-in (and so the connector keys) in place.
    LoopbackServer backend;
    backend.handle("/auth/v1/token", [&](const LoopbackRequest&) {
        std::unique_lock lock(mutex);
        // This limit is the longer one, because the scenario has to start and reach its search
        // before the flag is set.
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return searching; });
        renewalAnswered = true;
        changed.notify_all();
        return jsonReply(R"({"message":"unavailable"})", 503);
    });

    const auto result = run({"-keyconnectors", "-whoami"}, backend.url(""));
    // The exit code 1 comes with the missing session of "-whoami": the key scenario on its own
    // ends with 0.
    EXPECT_EQ(result.exitCode, 1) << result.output << result.errorOutput;
    EXPECT_NE(result.output.find("whoami: no session\n"), std::string::npos) << result.output;
    // One request shows that the search was neither started again nor repeated when the other
    // probe ended.
    EXPECT_EQ(requestsUnder("/github").size(), 1u);
    // The newline in front ties the match to the start of a line, so the same words inside another
    // message do not count.
    EXPECT_NE(result.output.find("\ngithub: says"), std::string::npos) << "the scenario reported too:\n"
                                                                       << result.output;
    for (const auto kind : TarvikMacScenario::refusedKeyKinds())
        EXPECT_EQ(held(connectorKind::keychainAccount(kind)), std::nullopt) << connectorKind::id(kind);
    // The site was stored before the run without a key beside it, so taking the trial key away
    // must leave it alone.
    EXPECT_EQ(held("connector.github.site"), "acme");
}

TEST_F(ConnectorScenarioRunTest, KeyConnectorsTakeTheirKeysAwayWhenTheRunIsInterrupted)
{
    keep("connector.github.site", "acme");
    std::stop_source interrupt;
    services.handle("/github/user/repos", [&](const LoopbackRequest&) {
        // The stop is asked for from inside the handler, so it always arrives while the scenario
        // is waiting for GitHub's answer and its trial key is in use.
        interrupt.request_stop();
        // The answer is held back while the GitHub key is still in the file. The key therefore has
        // to be removed because of the stop, without waiting for the service to reply.
        tarvik::testing::waitForChangeIn(secrets.file().parent_path(), [&] { return !held("connector.github"); });
        return jsonReply(R"({"message":"Bad credentials"})", 401);
    });

    // The empty second argument names no other backend address, and the token links the run to the
    // stop source above.
    const auto result = run({"-keyconnectors"}, {}, interrupt.get_token());
    EXPECT_TRUE(result.cancelled);
    // A stopped run must not go on asking: the search that was under way is the only request
    // GitHub sees.
    EXPECT_EQ(requestsUnder("/github").size(), 1u);
    for (const auto kind : TarvikMacScenario::refusedKeyKinds())
        EXPECT_EQ(held(connectorKind::keychainAccount(kind)), std::nullopt) << connectorKind::id(kind);
    EXPECT_EQ(held("connector.github.site"), "acme");
}

TEST(ConnectorScenarioPieces, TheComposersSearchTextIsTheStartOfTheLastNamePiece)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"owner/repository-name", "rep"},     {"a//b/", "b"},       {"Standup", "Sta"},
        {"acme/\u00f1and\u00fa", "\u00f1an"}, {"//", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(TarvikMacScenario::gitHubSearchText(title), expected) << title;
}

TEST(ConnectorScenarioPieces, ARefusalThatOnlyGivesAStatusIsUnhelpful)
{
    // A bare "HTTP 401" and an empty text both tell a person nothing. "HTTPS is required" begins
    // with the same four letters but is a real sentence, so a check for "HTTP" alone would judge
    // it wrongly.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"HTTP 401", "sentry: UNHELPFUL \u2014 HTTP 401"},
        {"", "sentry: UNHELPFUL \u2014 "},
        {"HTTPS is required", "sentry: says \u2014 HTTPS is required"},
        {"The key was refused.", "sentry: says \u2014 The key was refused."},
    };
    for (const auto& [description, line] : cases)
        EXPECT_EQ(TarvikMacScenario::refusedKeyVerdict(TarvikConnectorKind::sentry, description), line);
}

} // namespace connectorScenarioRuns
} // namespace tarvik::testing
