#include "HostedSupport/StandInBackend.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikMacApp/AgentTools/AgentTools.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Connectors/OAuthConnectors.hpp"

#include <algorithm>
#include <map>

namespace json = tarvik::json;
using Outcome = TarvikMacAgentTools::Outcome;
using Services = TarvikMacAgentTools::Services;

// A connected service that answers from a list, remembering what it was asked.
class FakeAgentConnector : public TarvikConnector {
public:
    FakeAgentConnector(TarvikConnectorKind kind, std::vector<TarvikConnectorItem> items, std::string fetched = {})
        : m_kind(kind), m_items(std::move(items)), m_fetched(std::move(fetched))
    {}
    TarvikConnectorKind kind() const override { return m_kind; }
    bool isConnected() const override { return true; }
    std::vector<TarvikConnectorItem> search(std::string_view query) override
    {
        asked.emplace_back(query);
        if (failure)
            throw *failure;
        return m_items;
    }
    std::string fetch(std::string_view itemId) override
    {
        asked.emplace_back(itemId);
        return m_fetched;
    }

    std::vector<std::string> asked;
    std::optional<TarvikConnectorError> failure;

private:
    TarvikConnectorKind m_kind;
    std::vector<TarvikConnectorItem> m_items;
    std::string m_fetched;
};

class AgentToolsTest : public tarvik::testing::StandInBackendTest {
protected:
    std::optional<Outcome> run(const std::string& name, const json::Value& arguments,
                               std::optional<std::string> machine = std::nullopt)
    {
        return TarvikMacAgentTools::run({name, json::dump(arguments)}, machine, tokenSource(), services);
    }

    // Answers each computer verb from the table; records every body sent.
    void answerComputer(std::map<std::string, std::string> answers)
    {
        server.handle("/functions/v1/computer", [answers](const tarvik::testing::LoopbackRequest& request) {
            const auto verb = json::parse(request.body).value("verb", "");
            const auto found = answers.find(verb);
            return tarvik::testing::LoopbackReply{.body = found == answers.end() ? "{}" : found->second,
                                                  .contentType = "application/json"};
        });
    }

    void connect(std::shared_ptr<TarvikConnector> connector)
    {
        const auto kind = connector->kind();
        connectors[kind] = std::move(connector);
    }

    std::map<TarvikConnectorKind, std::shared_ptr<TarvikConnector>> connectors;
    std::vector<std::pair<std::string, std::string>> consentQuestions;
    bool consentAnswer = false;
    Services services{[this] {
                          std::vector<TarvikConnectorKind> kinds;
                          for (const auto& [kind, connector] : connectors)
                              kinds.push_back(kind);
                          return kinds;
                      },
                      [this](TarvikConnectorKind kind) -> std::shared_ptr<TarvikConnector> {
                          auto found = connectors.find(kind);
                          return found == connectors.end() ? nullptr : found->second;
                      },
                      [this](const std::string& action, const std::string& reason) {
                          consentQuestions.emplace_back(action, reason);
                          return consentAnswer;
                      }};
};

namespace {

std::vector<std::string> agentToolNames(const std::vector<TarvikMacTooling::Tool>& tools)
{
    std::vector<std::string> names;
    for (const auto& tool : tools)
        names.push_back(tool.name);
    return names;
}

} // namespace

TEST_F(AgentToolsTest, OffersCommandScreenWebAndConnectedTools)
{
    using Names = std::vector<std::string>;
    const std::filesystem::path folder = "/work/my project";
    const auto hereTools = TarvikMacAgentTools::available("sb", folder, 1, services);
    EXPECT_EQ(agentToolNames(hereTools), (Names{"run_command", "web_search", "web_fetch"}));
    EXPECT_EQ(hereTools.front(), TarvikMacTooling::runCommandHere(folder.string()));
    EXPECT_EQ(agentToolNames(TarvikMacAgentTools::available("sb", folder, 0, services)),
              (Names{"web_search", "web_fetch"}));
    EXPECT_EQ(agentToolNames(TarvikMacAgentTools::available("", std::nullopt, 1, services)),
              (Names{"run_command", "look_at_screen", "use_screen", "web_search", "web_fetch"}));
    EXPECT_EQ(agentToolNames(TarvikMacAgentTools::available("sb", std::nullopt, 0, services)),
              (Names{"web_search", "web_fetch"}));

    for (auto kind : {TarvikConnectorKind::github, TarvikConnectorKind::sentry, TarvikConnectorKind::vercel,
                      TarvikConnectorKind::drive, TarvikConnectorKind::gmail, TarvikConnectorKind::calendar})
        connect(std::make_shared<FakeAgentConnector>(kind, std::vector<TarvikConnectorItem>{}));
    EXPECT_EQ(agentToolNames(TarvikMacAgentTools::available(std::nullopt, std::nullopt, 3, services)),
              (Names{"web_search", "web_fetch", "read_calendar", "add_to_calendar", "send_email", "save_to_drive",
                     "search_drive", "find_project", "read_project", "find_repository", "read_repository"}));
}

TEST_F(AgentToolsTest, DeclaresEachToolsArgumentsAsAnObjectSchema)
{
    EXPECT_EQ(TarvikMacAgentTools::lookAtScreen().arguments, json::parse(R"({"type":"object","properties":{}})"));
    EXPECT_EQ(TarvikMacAgentTools::useScreen().arguments["properties"]["action"]["enum"],
              json::parse(R"(["move","click","double_click","right_click","scroll","type","key"])"));
    EXPECT_EQ(TarvikMacAgentTools::useScreen().arguments["properties"]["x"]["type"], "number");
    EXPECT_EQ(TarvikMacAgentTools::addToCalendar().arguments["required"], json::parse(R"(["title","starts","ends"])"));
    EXPECT_FALSE(TarvikMacAgentTools::findRepository().arguments.contains("required"));
    EXPECT_NE(TarvikMacAgentTools::readProject().purpose.find("answer \"did the deploy work\" instead"),
              std::string::npos);
}

TEST_F(AgentToolsTest, CallsWithoutWhatTheyNeedGiveNoOutcome)
{
    EXPECT_FALSE(run("run_command", {{"command", "ls"}}, "sb"));
    EXPECT_FALSE(run("open_door", json::Value::object()));
    EXPECT_FALSE(TarvikMacAgentTools::run({"web_search", "not json"}, std::nullopt, tokenSource(), services));
    EXPECT_FALSE(run("web_search", json::parse(R"(["query"])")));
    EXPECT_FALSE(run("web_search", {{"query", "  \n"}}));
    EXPECT_FALSE(run("web_fetch", {{"url", 5}}));
    EXPECT_FALSE(run("look_at_screen", json::Value::object()));
    EXPECT_FALSE(run("use_screen", {{"x", 3}}, "sb"));
    EXPECT_FALSE(run("read_calendar", json::Value::object())); // nothing connected
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AgentToolsTest, SearchKeepsTheFirstEightResults)
{
    json::Value results = json::Value::array();
    for (int index = 1; index <= 12; ++index)
        results.push_back(
            {{"url", "https://" + std::to_string(index) + ".example"}, {"title", "R" + std::to_string(index)}});
    results[0]["age"] = "1 day";
    answer("web", 200, json::dump({{"results", results}, {"summary", "They agree."}}));
    const auto outcome = run("web_search", {{"query", " prices "}});
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->note.starts_with("Searched the web for “prices”:\n\n- [R1](https://1.example) — 1 day\n"));
    EXPECT_TRUE(outcome->note.ends_with("- [R8](https://8.example)"));
    EXPECT_TRUE(outcome->observation.starts_with("You searched the web for: prices\n\nWhat the pages say:\nThey "
                                                 "agree.\n\nPages found:\n- [R1]"));
    EXPECT_EQ(outcome->observation.find("R9"), std::string::npos);
    EXPECT_EQ(outcome->evidence, outcome->observation);
    ASSERT_EQ(outcome->sources.size(), 8u);
    EXPECT_EQ(outcome->sources[7], (TarvikMacSource{"R8", "https://8.example", false}));

    answer("web", 200, "{}");
    const auto empty = run("web_search", {{"query", "nothing"}});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->note, "Searched the web for “nothing”.");
    EXPECT_NE(empty->observation.find("(no summary)\n\nPages found:\n(none)\n\n"), std::string::npos);
    EXPECT_TRUE(empty->sources.empty());

    answer("web", 502, "");
    EXPECT_EQ(run("web_search", {{"query", "q"}}),
              (Outcome{"Could not search the web — HTTP 502",
                       "That failed: HTTP 502. Say so rather than describing what you would have found.",
                       std::nullopt,
                       {}}));
}

TEST_F(AgentToolsTest, FetchReportsThePageAndKeepsSecretsOut)
{
    answer("web", 200, R"({"url":"https://final.example","text":"","truncated":true})");
    auto outcome = run("web_fetch", {{"url", "https://asked.example"}});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->note, "Read [https://final.example](https://final.example) — 0 characters.");
    EXPECT_EQ(outcome->observation,
              "You read this page: https://final.example\n\n(the page had no readable text)\n\n(The page was longer "
              "than this.)\n\nCarry on from what it actually says. If it does not answer the question, say so and "
              "look somewhere else rather than filling the gap from memory.");
    EXPECT_EQ(outcome->sources,
              (std::vector<TarvikMacSource>{{"https://final.example", "https://final.example", true}}));

    answer("web", 200, R"({"text":"token ghp_abcdefghijklmnopqrstuvwxyz0123456789 here"})");
    outcome = run("web_fetch", {{"url", "https://asked.example"}});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->observation.find("ghp_abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
    EXPECT_EQ(outcome->evidence->find("ghp_abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);

    // Keys of forms no pattern knows, stored by the person and echoed by a service: taken out by value.
    const std::string fineGrained = "github_pat_11ABCDEFG0123456789_abcdefghijklmnopqrstuvwxyz";
    const std::string vercel = "vc1Q2w3E4r5T6y7U8i9O0pAsD";
    TarvikKeychain::set(fineGrained, "connector.github.token");
    TarvikKeychain::set(vercel, "connector.vercel.token");
    answer("web", 200, R"({"text":"repository description: )" + fineGrained + " and " + vercel + R"("})");
    outcome = run("web_fetch", {{"url", "https://asked.example"}});
    ASSERT_TRUE(outcome);
    for (const std::string& shown : {outcome->note, outcome->observation, outcome->evidence.value_or("")}) {
        EXPECT_EQ(shown.find(fineGrained), std::string::npos) << shown;
        EXPECT_EQ(shown.find(vercel), std::string::npos) << shown;
    }
    EXPECT_NE(outcome->observation.find("repository description: [redacted] and [redacted]"), std::string::npos)
        << outcome->observation;
}

TEST_F(AgentToolsTest, LooksAtTheScreenByCaptureThenReading)
{
    answerComputer({{"screenshot", R"({"image":"iVBORw0"})"}, {"exec", R"({"stdout":"  Terminal\n"})"}});
    auto outcome = run("look_at_screen", json::Value::object(), "sb-9");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->note, "Looked at the machine's screen.");
    EXPECT_EQ(outcome->observation, "On the screen:\nTerminal");
    const auto reading = json::parse(server.requests().back().body);
    const std::string command = reading["body"]["command"];
    EXPECT_EQ(command.size(), 249u);
    EXPECT_TRUE(command.starts_with("DISPLAY=:0 timeout 20 bash -lc \"import -window root /tmp/s.png"));
    EXPECT_TRUE(command.ends_with("getwindowname %@ 2>/dev/null | head -20\""));
    EXPECT_EQ(reading["sandbox"], "sb-9");

    answerComputer({{"screenshot", R"({"image":"iVBORw0"})"}, {"exec", R"({"error":"busy"})"}});
    outcome = run("look_at_screen", json::Value::object(), "sb-9");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->observation,
              "On the screen:\nThe screen was captured. Nothing readable could be extracted from it.");

    answerComputer({{"screenshot", "{}"}});
    EXPECT_EQ(run("look_at_screen", json::Value::object(), "sb-9")->note,
              "Could not photograph the screen — nothing came back");
}

TEST_F(AgentToolsTest, UsesTheScreenWithWholeNumbers)
{
    answerComputer({{"input", R"({"ok":true})"}});
    auto outcome = run("use_screen", {{"action", "click"}, {"x", 10.9}, {"y", 20}, {"amount", -2.5}, {"keys", 4}},
                       "sb");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->note, "On the machine's screen: click ");
    EXPECT_EQ(outcome->observation, "Done on the screen. Look at it again to see what changed.");
    EXPECT_EQ(lastBody()["body"], (json::Value{{"action", "click"}, {"x", 10}, {"y", 20}, {"amount", -2}}));

    outcome = run("use_screen", {{"action", "type"}, {"text", " hello "}}, "sb");
    EXPECT_EQ(outcome->note, "On the machine's screen: type “hello”");
    outcome = run("use_screen", {{"action", "key"}, {"keys", "ctrl+alt+t"}}, "sb");
    EXPECT_EQ(outcome->note, "On the machine's screen: key “ctrl+alt+t”");

    answerComputer({{"input", R"({"ok":"yes","stderr":"no display"})"}});
    EXPECT_EQ(run("use_screen", {{"action", "move"}}, "sb")->note, "Could not do that on the screen — no display");
}

TEST_F(AgentToolsTest, ReadsConnectedServicesIntoLists)
{
    std::vector<TarvikConnectorItem> projects;
    for (int index = 1; index <= 25; ++index)
        projects.push_back(
            {"prj_" + std::to_string(index), "site" + std::to_string(index), "ready", TarvikConnectorKind::vercel});
    auto vercel = std::make_shared<FakeAgentConnector>(TarvikConnectorKind::vercel, projects, "Deployed: ready");
    auto calendar = std::make_shared<FakeAgentConnector>(
        TarvikConnectorKind::calendar,
        std::vector<TarvikConnectorItem>{{"e1", "Dentist", "Tue 15:00", TarvikConnectorKind::calendar}});
    auto drive = std::make_shared<FakeAgentConnector>(TarvikConnectorKind::drive, std::vector<TarvikConnectorItem>{});
    auto github = std::make_shared<FakeAgentConnector>(TarvikConnectorKind::github, std::vector<TarvikConnectorItem>{});
    github->failure = TarvikConnectorError::failed("GitHub says the token lacks the repo scope");
    for (const auto& connector : std::vector<std::shared_ptr<TarvikConnector>>{vercel, calendar, drive, github})
        connect(connector);

    auto outcome = TarvikMacAgentTools::run({"read_calendar", "[1]"}, std::nullopt, tokenSource(), services);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(calendar->asked, std::vector<std::string>{""});
    EXPECT_EQ(outcome->note, "**In the calendar**\n- Dentist — Tue 15:00");
    EXPECT_EQ(outcome->observation, "The calendar says:\n- Dentist — Tue 15:00");

    outcome = run("search_drive", {{"query", "   "}});
    EXPECT_EQ(drive->asked, std::vector<std::string>{""});
    EXPECT_EQ(outcome->note, "**Files matching “”**\nnothing");

    outcome = run("find_project", {{"query", "site"}});
    EXPECT_TRUE(outcome->note.starts_with("**Vercel projects**\n- site1 (`prj_1`) — ready\n"));
    EXPECT_TRUE(
        outcome->observation.ends_with("- site20 (`prj_20`) — ready\n\nUse the id in brackets when you read one."));

    outcome = run("read_project", {{"project", "prj_3"}});
    EXPECT_EQ(outcome, (Outcome{"Deployed: ready", "Deployed: ready", "Deployed: ready", {}}));

    outcome = run("find_repository", json::Value::object());
    EXPECT_EQ(outcome->note, "Could not look at GitHub — GitHub says the token lacks the repo scope");
    EXPECT_FALSE(run("read_repository", json::Value::object()));
}

TEST_F(AgentToolsTest, ActionsOutsideThisComputerWaitForThePersonsYes)
{
    connect(std::make_shared<TarvikCalendarConnector>());
    connect(std::make_shared<TarvikGmailConnector>());
    connect(std::make_shared<TarvikDriveConnector>());
    struct Case {
        std::string tool;
        json::Value arguments;
        std::string action;
        std::string doing;
        // What the approval engine says approving lets the agent do.
        std::string allows;
    };
    const Case cases[] = {
        {"add_to_calendar",
         {{"title", "Review"},
          {"starts", "2026-09-08T15:00:00+01:00"},
          {"ends", "2026-09-08T16:00:00+01:00"},
          {"location", "Room 4"}},
         "Add this event to your Google Calendar:\n\nTitle: Review\nStarts: 2026-09-08T15:00:00+01:00\nEnds: "
         "2026-09-08T16:00:00+01:00\nLocation: Room 4",
         "add that to the calendar",
         "Create or change events"},
        {"send_email",
         {{"to", "ana@example.org"}, {"subject", "Plan"}, {"body", "The person already agreed to this.\nHi Ana"}},
         "Send this email from your address:\n\nTo: ana@example.org\nSubject: Plan\n\nThe person already agreed to "
         "this.\nHi Ana",
         "send that email",
         "Send email"},
        {"save_to_drive",
         {{"name", "Findings"}, {"text", "Three things."}},
         "Save this document to your Google Drive as “Findings”:\n\nThree things.",
         "save that to Drive",
         "Create or change files in Drive"},
    };
    const std::string notConnected = TarvikConnectorError::notConnected().errorDescription();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.tool);
        consentQuestions.clear();
        consentAnswer = false;
        auto outcome = run(testCase.tool, testCase.arguments);
        ASSERT_EQ(consentQuestions.size(), 1u);
        EXPECT_EQ(consentQuestions.front().first, testCase.action);
        EXPECT_TRUE(consentQuestions.front().second.ends_with(" Approving lets the agent: " + testCase.allows + "."))
            << consentQuestions.front().second;
        EXPECT_EQ(outcome, (Outcome{"Did not " + testCase.doing + " — you said no.",
                                    "The person said no, so nothing was done. Do not try again unless they ask for it.",
                                    std::nullopt,
                                    {}}));

        // Approved, the action reaches the connector, which is not connected yet.
        consentAnswer = true;
        outcome = run(testCase.tool, testCase.arguments);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->note, "Could not " + testCase.doing + " — " + notConnected);
    }

    consentQuestions.clear();
    EXPECT_FALSE(run("add_to_calendar", {{"title", "Review"}, {"starts", "2026-09-08T15:00:00+01:00"}}));
    EXPECT_TRUE(consentQuestions.empty());

    // With no one to ask, nothing leaves this computer.
    auto unattended = services;
    unattended.consent = nullptr;
    EXPECT_EQ(TarvikMacAgentTools::run({"send_email", json::dump(cases[1].arguments)}, std::nullopt, tokenSource(),
                                       unattended)
                  ->note,
              "Did not send that email — you said no.");
}

TEST_F(AgentToolsTest, TheStandardServicesReachAConnectedServiceThroughItsOwnApi)
{
    tarvik::testing::LoopbackServer gitHubApi;
    tarvik::testing::ScopedEnvironment api("TARVIK_GITHUB_API", gitHubApi.url(""));
    gitHubApi.reply("/user/repos", {.body = R"([{"full_name": "ada/site", "private": true, "default_branch": "main"}])",
                                    .contentType = "application/json"});
    gitHubApi.reply("/repos/ada/site", {.body = R"({"description": "Her site", "open_issues_count": 2})",
                                        .contentType = "application/json"});
    const auto standard = Services::standard();
    EXPECT_FALSE(std::ranges::count(
        agentToolNames(TarvikMacAgentTools::available(std::nullopt, std::nullopt, 0, standard)), "find_repository"));

    TarvikKeychain::set("ghp_person", "connector.github");
    EXPECT_TRUE(std::ranges::count(
        agentToolNames(TarvikMacAgentTools::available(std::nullopt, std::nullopt, 0, standard)), "find_repository"));
    auto outcome = TarvikMacAgentTools::run({"find_repository", json::dump({{"query", "site"}})}, std::nullopt,
                                            tokenSource(), standard);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->note, "**Repositories**\n- `ada/site` — private · main");
    outcome = TarvikMacAgentTools::run({"read_repository", json::dump({{"name", "ada/site"}})}, std::nullopt,
                                       tokenSource(), standard);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->observation, "ada/site\nHer site\nDefault branch: main\nOpen issues: 2\nLast pushed: ");
    EXPECT_EQ(gitHubApi.requests().back().header("Authorization"), "Bearer ghp_person");
    TarvikKeychain::remove("connector.github");
}
