#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Account/OrbAuth.hpp"
#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikUI/Connectors/Keychain.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::testing {

// The built application run with a diagnostic flag against the real backend on loopback, its
// data in the test's TARVIK_HOME and its secrets in the file there.
class DiagnosticRunTest : public HostedClientFixture {
protected:
    void SetUp() override
    {
        configureBackend = [this](backend::BackendOptions& options) { forwardModelsTo(provider, options); };
        HostedClientFixture::SetUp();
        std::filesystem::create_directories(runtime.path());
        std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    }

    // Signs `email` in through the application's sign-in object, with the code the server printed,
    // keeping the sign-in where the built application finds it.
    void signInAsTheApplicationDoes(const std::string& email)
    {
        const auto memory = TarvikKeychain::store();
        TarvikKeychain::useStore(std::make_shared<FileSecretStore>(folders::appFolder() / "secrets.json"));
        {
            MainQueue queue;
            TarvikOrbAuth auth(queue, session);
            const auto settle = [&] {
                for (int round = 0; round < 300 && auth.stage().kind == TarvikOrbAuth::Stage::Kind::working; ++round)
                    queue.waitAndDrain(std::chrono::milliseconds(200));
            };
            auth.sendCode(email);
            settle();
            auth.verify(codeFor(email));
            settle();
            ASSERT_EQ(auth.stage(), TarvikOrbAuth::Stage::signedIn(email));
            ASSERT_TRUE(auth.awaitKeychainWrites(std::chrono::seconds(60)));
            queue.drain();
        }
        TarvikKeychain::useStore(memory);
    }

    Process::Result run(std::vector<std::string> arguments, const std::string& backend = {}) const
    {
        arguments.insert(arguments.begin(), TARVIK_VIRUVIREDARO);
        Process::Options options;
        options.arguments = std::move(arguments);
        options.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                               {"TARVIK_HOME", home.path().string()},
                               {"TARVIK_SECRETS", "file"},
                               {"TARVIK_BACKEND_URL", backend.empty() ? server->url() : backend},
                               {"TARVIK_BACKEND_KEY", server->publishableKey()},
                               {"XDG_RUNTIME_DIR", runtime.path().string()},
                               {"PATH", "/usr/bin:/bin"}};
        if (const char* leaks = std::getenv("LSAN_OPTIONS"))
            options.environment["LSAN_OPTIONS"] = leaks;
        options.separateErrorOutput = true;
        options.timeout = std::chrono::seconds(120);
        return Process::run(options);
    }

    // One build of `model` answered by the provider, as the application sends it.
    void build(const SignedIn& who, const std::string& model)
    {
        const json::Value envelope{
            {"model", model},
            {"stream", false},
            {"body", {{"model", model}, {"max_tokens", 64}, {"messages", {{{"role", "user"}, {"content", "hi"}}}}}}};
        const auto answer = call("POST", "/functions/v1/build", json::dump(envelope), who.access,
                                 {{"content-type", "application/json"}});
        ASSERT_EQ(answer.status, 200) << answer.body;
    }

    LoopbackServer provider;
    TempFolder runtime;
};

TEST_F(DiagnosticRunTest, AuthProbeSendsACodeAndShowsTheStage)
{
    const auto result = run({"-authprobe", "ada@example.org"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "stage: sent(email: \"ada@example.org\")\n");
    EXPECT_FALSE(codeFor("ada@example.org").empty()) << "the server printed a code";

    const auto refused = run({"-authprobe", "not-an-address"});
    EXPECT_EQ(refused.exitCode, 0);
    EXPECT_EQ(refused.output, "stage: failed(\"That does not look like an email address.\")\n");
}

TEST_F(DiagnosticRunTest, WhoamiAndCreditsNeedAStoredSignIn)
{
    for (const auto& [flag, line] : std::vector<std::pair<std::string, std::string>>{
             {"-whoami", "whoami: no session\n"}, {"-credits", "credits: no session\n"}}) {
        const auto result = run({flag});
        EXPECT_EQ(result.exitCode, 1) << flag << result.errorOutput;
        EXPECT_EQ(result.output, line);
    }
}

TEST_F(DiagnosticRunTest, WhoamiShowsTheTokensSubjectAndAddress)
{
    signInAsTheApplicationDoes("ada@example.org");
    const auto result = run({"-whoami"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    const SignedIn direct = signIn("ada@example.org");
    EXPECT_EQ(result.output, "sub: " + direct.userID + "\nemail: ada@example.org\n");
}

TEST_F(DiagnosticRunTest, CreditsShowTheBalanceAndTheEntriesGrouped)
{
    provider.handle("/v1/messages", [](const LoopbackRequest&) {
        return LoopbackReply{.body = R"({"content":[{"type":"text","text":"hello"}],"usage":{}})"};
    });
    signInAsTheApplicationDoes("ada@example.org");
    const SignedIn ada = signIn("ada@example.org");
    build(ada, "claude-haiku-4-5");
    build(ada, "claude-haiku-4-5");

    const auto result = run({"-credits"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "account: ada@example.org\n"
                             "balance: 48 (allowance 48, bought 0)\n"
                             "entries: 2\n"
                             "  -2  \u00d72  build \u00b7 claude-haiku-4-5\n");
}

TEST_F(DiagnosticRunTest, ARefusedTableIsReportedAndTheReportGoesOn)
{
    signInAsTheApplicationDoes("ada@example.org");
    // The same report from a backend whose database interface refuses every read.
    LoopbackServer refusing;
    refusing.handle("/auth/v1/token", [this](const LoopbackRequest& request) {
        const auto answer = call("POST", "/auth/v1/token?grant_type=refresh_token", request.body);
        return LoopbackReply{.status = answer.status, .body = answer.body};
    });
    const std::string refusal = R"({"code":"42501","message":"permission denied"})";
    for (const char* table : {"/rest/v1/wallets", "/rest/v1/credit_entries"})
        refusing.handle(table, [&](const LoopbackRequest&) { return LoopbackReply{.status = 403, .body = refusal}; });
    const auto result = run({"-credits"}, refusing.url(""));
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "account: ada@example.org\n"
                             "  /rest/v1/wallets?select=credits,topups,updated_at HTTP 403: " +
                                 refusal +
                                 "\n"
                                 "  /rest/v1/credit_entries?select=delta,reason,model,created_at&order=created_at.desc"
                                 "&limit=100 HTTP 403: " +
                                 refusal + "\nentries: 0\n");
}

TEST_F(DiagnosticRunTest, OutputGoesToTheFileOutNames)
{
    TempFolder folder;
    const auto file = folder.path() / "out.txt";
    const auto written = run({"-out", file.string(), "-args", "x"});
    EXPECT_EQ(written.exitCode, 0);
    EXPECT_EQ(written.output, "");
    EXPECT_EQ(folder.read(file),
              "[0] " + std::string(TARVIK_VIRUVIREDARO) + "\n[1] -out\n[2] " + file.string() + "\n[3] -args\n[4] x\n");

    const auto unwritable = run({"-out", (folder.path() / "missing" / "out.txt").string(), "-whoami"});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.errorOutput.find("could not open"), std::string::npos) << unwritable.errorOutput;
}

} // namespace tarvik::testing
