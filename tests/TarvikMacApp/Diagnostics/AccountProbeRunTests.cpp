/*
 * Runs the application as a process of its own with diagnostic flags and compares its exit code
 * and what it prints. The fixture supplies the backend, the sign-ins and the model provider, so a
 * test first prepares an account there and then starts the run that reports on it. Most outputs
 * are compared as a whole, which makes the wording and line breaks of the reports part of what is
 * tested.
 */
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Diagnostics/DiagnosticRunFixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvik::testing {

TEST_F(DiagnosticRunTest, AuthProbeSendsACodeAndShowsTheStage)
{
    const auto result = run({"-authprobe", "ada@example.org"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "stage: sent(email: \"ada@example.org\")\n");
    EXPECT_FALSE(codeFor("ada@example.org").empty()) << "the server printed a code";

    // A refused address still ends with status 0, because the probe's job is to show the stage
    // that was reached, and a failure is one of the stages.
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
    // Asked together, each prints its report before the process ends, with the highest status.
    const auto both = run({"-whoami", "-credits"});
    EXPECT_EQ(both.exitCode, 1) << both.errorOutput;
    EXPECT_NE(both.output.find("whoami: no session\n"), std::string::npos) << both.output;
    EXPECT_NE(both.output.find("credits: no session\n"), std::string::npos) << both.output;
    // The probe alone would end with 0 and whoami without a session with 1, so the whole run ends
    // with 1. Searching for each line leaves the order of the reports open.
    const auto mixed = run({"-authprobe", "not-an-address", "-whoami"});
    EXPECT_EQ(mixed.exitCode, 1) << mixed.errorOutput;
    EXPECT_NE(mixed.output.find("stage: failed("), std::string::npos) << mixed.output;
    EXPECT_NE(mixed.output.find("whoami: no session\n"), std::string::npos) << mixed.output;
}

TEST_F(DiagnosticRunTest, WhoamiShowsTheTokensSubjectAndAddress)
{
    signInAsTheApplicationDoes("ada@example.org");
    const auto result = run({"-whoami"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    // Signing in again with the same address gives the same user, so this id can be compared with
    // the one the run took from the stored session.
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
    // Token refreshes are passed on to the real test backend, so the stored session still works
    // here and only the table reads fail.
    refusing.handle("/auth/v1/token", [this](const LoopbackRequest& request) {
        const auto answer = call("POST", "/auth/v1/token?grant_type=refresh_token", request.body);
        return LoopbackReply{.status = answer.status, .body = answer.body};
    });
    const std::string refusal = R"({"code":"42501","message":"permission denied"})";
    for (const char* table : {"/rest/v1/wallets", "/rest/v1/credit_entries"})
        refusing.handle(table, [&](const LoopbackRequest&) { return LoopbackReply{.status = 403, .body = refusal}; });
    const auto result = run({"-credits"}, refusing.url(""));
    // Two refused reads do not count as a failed run. Each is printed with its path, status and
    // body, the balance line is absent, and the entries count is 0.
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

    // The parent folder does not exist, so the file cannot be opened. The whoami report would also
    // end with 1 without a session, so the message on the error output is what identifies the
    // cause.
    const auto unwritable = run({"-out", (folder.path() / "missing" / "out.txt").string(), "-whoami"});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.errorOutput.find("could not open"), std::string::npos) << unwritable.errorOutput;
}

} // namespace tarvik::testing
