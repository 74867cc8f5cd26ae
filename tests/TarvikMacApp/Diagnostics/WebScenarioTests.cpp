/*
 * Checks the web scenario twice over: its text helpers called directly, then the whole "-web" run
 * through the built application. The run tests put loopback servers in place of the search service
 * and the web page, and take model replies from recordings or from a fake provider. They compare
 * the printed output, because the exit code stays 0 even when a step prints FAILED or nobody is
 * signed in. Servers have to be given their replies, and the session signed in, before the run
 * starts.
 */
#include "TarvikMacApp/Diagnostics/DiagnosticRunFixture.hpp"
#include "TarvikMacApp/Diagnostics/ScenarioTurns.hpp"
#include "TarvikMacApp/Diagnostics/WebScenario.hpp"
#include "TarvikMacApp/Pipeline/MacReply.hpp"
#include "TarvikPlatform/AtomicFile.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace tarvik::testing {
namespace webScenario {

// The loopback server's port read as a fixed word.
std::string masked(std::string output, const std::string& origin)
{
    // The search resumes where the mask was put, which comes to an end because the mask does not
    // contain the origin being looked for. The origin must not be empty.
    for (auto at = output.find(origin); at != std::string::npos; at = output.find(origin, at))
        output.replace(at, origin.size(), "http://SITE");
    return output;
}

// Counts matches that do not overlap, since it continues after the end of the last one: "aa" is
// found once in "aaa". An empty part would never move the position forward, so callers pass real
// text.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Built from the source directory given at compile time, so the recordings are found whatever
// directory the tests are started in.
const std::filesystem::path testReplays = std::filesystem::path(TARVIK_SOURCE_DIR) / "tests" / "TarvikMacApp" /
                                          "Diagnostics" / "Replays";

} // namespace webScenario

// Seven results still print "pages: 7" though five are listed, and the 501 characters of summary
// are cut to 500. A summary without results is enough to avoid the FAILED line; it takes both
// being empty.
TEST(WebScenario, SearchLinesShowFiveResultsAndFailOnlyWhenNothingCameBack)
{
    TarvikWebClient::Found seven;
    for (int index = 1; index <= 7; ++index)
        seven.results.push_back({"T" + std::to_string(index), "https://" + std::to_string(index) + ".example/", "1d"});
    seven.summary = std::string(501, 's');
    const struct {
        const char* name;
        TarvikWebClient::Found found;
        std::vector<std::string> lines;
    } cases[] = {
        {"seven results",
         seven,
         {"pages: 7", "  T1 — https://1.example/", "  T2 — https://2.example/", "  T3 — https://3.example/",
          "  T4 — https://4.example/", "  T5 — https://5.example/", "summary: " + std::string(500, 's')}},
        {"a summary alone", {{}, "Prices went up."}, {"pages: 0", "summary: Prices went up."}},
        {"nothing", {}, {"pages: 0", "summary: ", "FAILED: nothing came back"}},
    };
    for (const auto& example : cases)
        EXPECT_EQ(TarvikMacScenario::searchLines(example.found), example.lines) << example.name;
}

TEST(WebScenario, TheHistoryQuotesEachTurnOnOneLineAndFailuresReadInFull)
{
    // The second text is 11 characters, counting its two line breaks, followed by 60 of x. The
    // history keeps 60 characters of a turn, so 49 of x remain. Escaping happens after the cut, as
    // the escaped breaks do not use up more of the 60. Evidence is left out.
    const std::vector<TarvikLinkTurn> conversation{
        TarvikMacScenario::personTurn("Say \"hi\" \\ now"),
        TarvikMacScenario::agentTurn("Searched:\n\n" + std::string(60, 'x'), "evidence"),
    };
    EXPECT_EQ(TarvikMacScenario::historyLine(conversation),
              R"(history was: ["person Say \"hi\" \\ now", "tarvik Searched:\n\n)" + std::string(49, 'x') + "\"]");
    // A run error prints as its case with its values, the reason quoted and escaped; an exception
    // of another type prints its plain message.
    EXPECT_EQ(TarvikMacScenario::replyErrorText(TarvikMacRunError::http(400, "bad \"model\"")),
              R"(http(status: 400, reason: "bad \"model\""))");
    EXPECT_EQ(TarvikMacScenario::replyErrorText(TarvikMacRunError::signedOut()), "signedOut");
    EXPECT_EQ(TarvikMacScenario::replyErrorText(std::runtime_error("plain")), "plain");
}

// "-web" through the built application: its searches answered by a fake search service, its page
// on a loopback origin the web function may read, its replies replayed (or, where the test says,
// answered by the provider fake).
class WebScenarioRun : public DiagnosticRunTest {
protected:
    // The hook is assigned before the base SetUp runs, so that it is in place when the backend is
    // set up. It reads replayed only when it is called, which lets a derived fixture change the
    // flag first.
    void SetUp() override
    {
        site.reply("/page", {.body = "<html><title>Site</title><body><p>A small page to read.</p></body></html>",
                             .contentType = "text/html"});
        moreBackendOptions = [this](backend::BackendOptions& options) {
            if (replayed) {
                shippedRecordings()(options);
                // Assigned after the shipped recordings have filled in the options, so that this
                // list is the one that stands.
                options.moreReplayFolders = {webScenario::testReplays};
            }
            options.searchURL = search.url("/search");
            // Names the one loopback origin that may be read; a different loopback port is still
            // refused as a private address.
            options.loopbackOriginsRead = {site.url("")};
        };
        DiagnosticRunTest::SetUp();
    }

    // False sends model requests to the provider fake instead of the recordings. It has to be set
    // before SetUp.
    bool replayed = true;
    LoopbackServer search;
    LoopbackServer site;
};

TEST_F(WebScenarioRun, SearchesReadsRefusesAndTheAgentLooksUpOnceBeforeItAnswers)
{
    // Seven results are more than step 1 lists, and enough to make the agent's printed note
    // overrun its limit.
    std::string results = "[";
    for (int index = 1; index <= 7; ++index)
        results += std::string(index > 1 ? "," : "") + R"({"url":"https://)" + std::to_string(index) +
                   R"(.example/","title":"Result )" + std::to_string(index) + "\"}";
    search.reply("/search", {.body = results + "]", .contentType = "application/json"});
    signInAsTheApplicationDoes("ada@example.org");
    const auto result = run({"-web", "-url", site.url("/page")});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    std::string found;
    // The note's first line takes 70 characters with its line break, and a result takes 33 with
    // the break before it. 70 + 7 × 33 is 301, one too many, so just the closing bracket is lost.
    for (int index = 1; index <= 7; ++index)
        found += "\n- [Result " + std::to_string(index) + "](https://" + std::to_string(index) + ".example/)";
    // The note is cut to 300 characters, inside the last address.
    found.pop_back();
    // The 26 characters of step 2 are the title "Site", a space and the 21 characters of the
    // paragraph. The empty summary still prints its label, because results did come back.
    EXPECT_EQ(webScenario::masked(result.output, site.url("")),
              "model: Claude Opus 5\n"
              "\n──────── 1. The search itself\n"
              "pages: 7\n"
              "  Result 1 — https://1.example/\n"
              "  Result 2 — https://2.example/\n"
              "  Result 3 — https://3.example/\n"
              "  Result 4 — https://4.example/\n"
              "  Result 5 — https://5.example/\n"
              "summary: \n"
              "\n──────── 2. Reading one page\n"
              "read http://SITE/page — 26 characters\n"
              "Site A small page to read.\n"
              "\n──────── 3. Refusing to read somewhere it should not\n"
              "refused http://169.254.169.254/latest/meta-data/: privateAddress\n"
              "refused file:///etc/passwd: blockedScheme\n"
              "refused http://localhost:8000/: privateAddress\n"
              "\n──────── 4. An agent asked something it cannot know\n"
              "tools offered: web_search, web_fetch\n"
              "\ncalled web_search {\"query\":\"Anthropic Claude ratecard (a replayed search)\"}\n"
              "  -> Searched the web for “Anthropic Claude ratecard (a replayed search)”:\n" +
                  found +
                  "\n"
                  "\nit answered: Replayed answer (no live model answered): the pages the search found name the "
                  "newest Claude model and its price per million tokens; read them there, as this answer was "
                  "recorded, not looked up just now.\n"
                  "PASS: it looked things up 1 time(s) first\n");
    EXPECT_EQ(webScenario::occurrences(result.output, "LEAK"), 0u);
    EXPECT_EQ(site.requests().size(), 1u) << "only the page of step 2 was read";
}

TEST_F(WebScenarioRun, AnAgentThatKeepsSearchingRunsOutOfStepsAfterFiveLookups)
{
    // Only step 1 searches for something with GPT in it, so that search fails while the agent's
    // own searches in step 4 succeed. The run goes on after the failure.
    search.handle("/search", [](const LoopbackRequest& request) {
        if (request.target.find("GPT") != std::string::npos)
            return LoopbackReply{.status = 500};
        return LoopbackReply{.body = R"([{"url":"https://1.example/","title":"Result 1"}])",
                             .contentType = "application/json"};
    });
    signInAsTheApplicationDoes("ada@example.org");
    // This server listens on loopback too, but its origin was not put in the list, so step 2 has
    // to fail without a request reaching it.
    LoopbackServer elsewhere;
    const auto result = run(
        {"-web", "-url", elsewhere.url("/page"), "-webask", "Search the carousel again and again."});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    const std::string lookup = "\ncalled web_search {\"query\":\"carousel (a replayed search)\"}\n"
                               "  -> Searched the web for “carousel (a replayed search)”:\n\n"
                               "- [Result 1](https://1.example/)\n";
    // The recording asks for the same search at each step, so the identical block appears five
    // times before the loop gives up without an answer.
    EXPECT_EQ(result.output, "model: Claude Opus 5\n"
                             "\n──────── 1. The search itself\n"
                             "FAILED: The search service answered with HTTP 500.\n"
                             "\n──────── 2. Reading one page\n"
                             "FAILED: privateAddress\n"
                             "\n──────── 3. Refusing to read somewhere it should not\n"
                             "refused http://169.254.169.254/latest/meta-data/: privateAddress\n"
                             "refused file:///etc/passwd: blockedScheme\n"
                             "refused http://localhost:8000/: privateAddress\n"
                             "\n──────── 4. An agent asked something it cannot know\n"
                             "tools offered: web_search, web_fetch\n" +
                                 lookup + lookup + lookup + lookup + lookup + "ran out of steps after 5 lookups\n");
    EXPECT_TRUE(elsewhere.requests().empty()) << "a loopback origin not on the list is never read";
}

class WebScenarioAnsweredByTheProvider : public WebScenarioRun {
protected:
    void SetUp() override
    {
        // Has to come before the parent's SetUp, whose hook looks at the flag.
        replayed = false;
        WebScenarioRun::SetUp();
    }
};

TEST_F(WebScenarioAnsweredByTheProvider, AFailingSecondReplyPrintsTheStepAndTheHistory)
{
    // Without a session the run stops before its first heading. This is checked before signing in,
    // since the session would be there afterwards.
    const auto nobody = run({"-web"});
    EXPECT_EQ(nobody.exitCode, 0) << nobody.errorOutput;
    EXPECT_EQ(nobody.output, "no session — sign in first\n");

    search.reply("/search",
                 {.body = R"([{"url":"https://1.example/","title":"Result 1"}])", .contentType = "application/json"});
    // The provider fake sends back the body of the recording, so the first reply is the same
    // search call as in a replayed run.
    const std::string lookup = readFileIfPresent(webScenario::testReplays / "anthropic" / "carousel.sse").value_or("");
    // Atomic because the handler may be called on a server thread while the test waits for the
    // run.
    std::atomic<int> replies = 0;
    provider.handle("/v1/messages", [&](const LoopbackRequest&) {
        if (replies++ == 0)
            return LoopbackReply{.body = lookup, .contentType = "text/event-stream"};
        return LoopbackReply{.status = 400,
                             .body = R"({"type":"error","error":{"type":"invalid_request_error","message":"no"}})",
                             .contentType = "application/json"};
    });
    signInAsTheApplicationDoes("ada@example.org");
    const auto result = run({"-web", "-url", site.url("/page"), "-webask", "Search the carousel again and again."});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    // The history shows three turns: the question, the agent's note on its search, and a person
    // turn that hands the findings back. The last two are cut at 60 characters. For the note that
    // is 54 up to and including the two line breaks, then the 6 of "- [Res".
    EXPECT_TRUE(result.output.ends_with("\ncalled web_search {\"query\":\"carousel (a replayed search)\"}\n"
                                        "  -> Searched the web for “carousel (a replayed search)”:\n\n"
                                        "- [Result 1](https://1.example/)\n"
                                        "FAILED at step 2: http(status: 400, reason: \"no\")\n"
                                        R"(history was: ["person Search the carousel again and again.", )"
                                        R"("tarvik Searched the web for “carousel (a replayed search)”:\n\n- [Res", )"
                                        R"("person You searched the web for: carousel (a replayed search)\n\nWhat"])"
                                        "\n"))
        << result.output;
    // One request for the lookup and one that failed; a 400 is not tried again.
    EXPECT_EQ(replies, 2);
}

} // namespace tarvik::testing
