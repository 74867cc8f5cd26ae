#include "HostedSupport/HostedClientFixture.hpp"
#include "HostedSupport/StandInBackend.hpp"
#include "Support/ErrorOf.hpp"
#include "TarvikMacApp/AgentTools/ComputerClient.hpp"

using tarvik::testing::errorOf;
using tarvik::testing::ScopedEnvironment;
namespace json = tarvik::json;

class ComputerClientTest : public tarvik::testing::StandInBackendTest {};

TEST_F(ComputerClientTest, SendsTheVerbWithTheKeyAndTokenAndOnlyTheGivenParts)
{
    answer("computer", 200, R"({"sandboxID":"sb-1"})");
    const auto created = TarvikComputerClient::call(TarvikComputerVerb::create, std::nullopt, std::nullopt,
                                                    tokenSource());
    EXPECT_EQ(created.value("sandboxID", ""), "sb-1");
    const auto request = server.requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/functions/v1/computer");
    EXPECT_EQ(request.body, R"({"verb":"create"})");
    EXPECT_EQ(request.header("apikey"), publishableKey);
    EXPECT_EQ(request.header("Authorization"), "Bearer access-token");
    EXPECT_EQ(request.header("content-type"), "application/json");

    TarvikComputerClient::call(TarvikComputerVerb::input, "sb-1", json::Value{{"action", "click"}}, tokenSource());
    EXPECT_EQ(lastBody(), (json::Value{{"verb", "input"}, {"sandbox", "sb-1"}, {"body", {{"action", "click"}}}}));
    EXPECT_EQ(tokenRequests, 2);

    EXPECT_EQ(TarvikComputerClient::timeout(TarvikComputerVerb::desktop), std::chrono::seconds(210));
    EXPECT_EQ(TarvikComputerClient::timeout(TarvikComputerVerb::exec), std::chrono::seconds(60));
}

TEST_F(ComputerClientTest, WithoutKeyOrTokenNothingIsSent)
{
    {
        ScopedEnvironment noKey("TARVIK_BACKEND_KEY", std::nullopt);
        const auto error = errorOf<TarvikComputerError>([&] {
            TarvikComputerClient::call(TarvikComputerVerb::status, "sb", std::nullopt, tokenSource(std::nullopt));
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status, 0);
        EXPECT_STREQ(error->what(), "This build has no project configured.");
        EXPECT_EQ(tokenRequests, 0);
    }
    const auto error = errorOf<TarvikComputerError>(
        [&] { TarvikComputerClient::run("ls", "sb", tokenSource(std::nullopt)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status, 401);
    EXPECT_EQ(error->message, "Sign in again — the session expired.");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ComputerClientTest, FailedStatusesCarryTheMessageThenTheErrorThenTheStatus)
{
    struct Case {
        int status;
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {500, R"({"message":"broke","error":"code"})", "broke"},
        {500, R"({"error":"code"})", "code"},
        {500, "", "HTTP 500"},
        {503, "<html>busy</html>", "HTTP 503"},
        {404, R"({"message":42})", "HTTP 404"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.body);
        answer("computer", testCase.status, testCase.body);
        const auto error = errorOf<TarvikComputerError>(
            [&] { TarvikComputerClient::call(TarvikComputerVerb::pause, "sb", std::nullopt, tokenSource()); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status, testCase.status);
        EXPECT_EQ(error->message, testCase.message);
    }
    answer("computer", 200, "not json");
    EXPECT_EQ(TarvikComputerClient::call(TarvikComputerVerb::create, std::nullopt, std::nullopt, tokenSource()),
              json::Value::object());
}

TEST_F(ComputerClientTest, ExecAnswersBecomeRunsOrFailures)
{
    struct Case {
        std::string body;
        std::optional<TarvikComputerRun> run; // nothing: fails with 502 and "gone"
    };
    const Case cases[] = {
        {R"({"stdout":"hi\n","stderr":"warn","exitCode":2})", TarvikComputerRun{"hi\n", "warn", 2}},
        {R"({"stdout":"hi"})", TarvikComputerRun{"hi", "", 0}},
        {R"({"error":"gone","stdout":""})", TarvikComputerRun{"", "", 0}},
        {R"({"error":"gone"})", std::nullopt},
        {R"({"error":"gone","stdout":7})", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.body);
        answer("computer", 200, testCase.body);
        if (testCase.run) {
            EXPECT_EQ(TarvikComputerClient::run("ls -la", "sb-2", tokenSource()), *testCase.run);
            EXPECT_EQ(lastBody(),
                      (json::Value{{"verb", "exec"}, {"sandbox", "sb-2"}, {"body", {{"command", "ls -la"}}}}));
            continue;
        }
        const auto error = errorOf<TarvikComputerError>([&] { TarvikComputerClient::run("ls", "sb", tokenSource()); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status, 502);
        EXPECT_EQ(error->message, "gone");
    }
}

// The client and the local backend's computer function speak one wire: a real sandbox is made,
// used and ended through the client alone.
class ComputerClientOnBackendTest : public tarvik::testing::HostedClientFixture {};

TEST_F(ComputerClientOnBackendTest, DrivesARealSandboxFromCreateToKill)
{
    const std::string access = signIn("ada@example.org").access;
    const TarvikComputerClient::AccessToken token = [access] { return std::optional<std::string>(access); };

    tarvik::json::Value created;
    try {
        created = TarvikComputerClient::call(TarvikComputerVerb::create, std::nullopt, std::nullopt, token);
    } catch (const TarvikComputerError& error) {
        if (error.status == 503)
            GTEST_SKIP() << error.message;
        throw;
    }
    const std::string sandbox = created.value("sandboxID", "");
    ASSERT_FALSE(sandbox.empty()) << created.dump();

    const TarvikComputerRun written = TarvikComputerClient::run("echo kept > note.txt && echo done", sandbox, token);
    EXPECT_EQ(written, (TarvikComputerRun{"done\n", "", 0}));
    const TarvikComputerRun failed = TarvikComputerClient::run("cat note.txt; echo oops >&2; exit 3", sandbox, token);
    EXPECT_EQ(failed, (TarvikComputerRun{"kept\n", "oops\n", 3}));

    TarvikComputerClient::call(TarvikComputerVerb::pause, sandbox, std::nullopt, token);
    TarvikComputerClient::call(TarvikComputerVerb::resume, sandbox, std::nullopt, token);
    TarvikComputerClient::call(TarvikComputerVerb::kill, sandbox, std::nullopt, token);
    const auto afterKill = errorOf<TarvikComputerError>(
        [&] { TarvikComputerClient::run("echo gone", sandbox, token); });
    ASSERT_TRUE(afterKill.has_value());
    EXPECT_EQ(afterKill->status, 404);
}
