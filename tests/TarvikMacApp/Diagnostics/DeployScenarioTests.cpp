/*
 * Checks the deploy conversation with its outside world replaced by callbacks. A Script holds the
 * replies, verdicts, command results and page; play builds the services from it, hands them to
 * converse and returns what they recorded as a Played. Printed lines and headings go into one list
 * in the order they came, so comparing that list also checks the order of the steps. The address
 * reader, the project name and the page text are tested directly.
 */
#include "TarvikMacApp/Diagnostics/DeployScenario.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace deploy_scenario_tests {

using TarvikMacDeployScenario::Page;
using Verdict = TarvikMacHere::Verdict;
using Boundary = TarvikMacHere::Boundary;

TEST(DeployScenario, TheAddressIsTheFirstOfTheDeploymentDomainInTheOutput)
{
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Production: https://site-abc.vercel.app [2s]", "https://site-abc.vercel.app"},
        {"a https://one.vercel.app then https://two.vercel.app", "https://one.vercel.app"},
        {"Inspect: https://vercel.com/team/site/Ab12\nhttps://site-7f.vercel.app/", "https://site-7f.vercel.app"},
        {"https://a.b.vercel.app.vercel.app", "https://a.b.vercel.app.vercel.app"},
        {"https://vercel.app and https://Site.vercel.app", std::nullopt},
        {"https://site.vercel.com/sso", std::nullopt},
        {"https://" + std::string(5000, 'a') + ".vercel.app", std::nullopt},
        {"https://" + std::string(300, 'a') + " then https://ok.vercel.app", "https://ok.vercel.app"},
        {"Aliased: https://ok.vercel.app.", "https://ok.vercel.app"},
        {"no address at all", std::nullopt},
    };
    // The message keeps 80 characters of the output, so a failure in the case of 5000 letters
    // stays readable.
    for (const auto& [output, address] : cases)
        EXPECT_EQ(TarvikMacDeployScenario::deploymentAddress(output), address) << output.substr(0, 80);
}

TEST(DeployScenario, TheProjectIsNamedBySecondsAndThePageShowsIt)
{
    // The fraction is dropped, not rounded: 1765700000.97 gives 1765700000.
    EXPECT_EQ(TarvikMacDeployScenario::projectName(1765700000.97), "ambrel-probe-1765700000");
    const std::string page = TarvikMacDeployScenario::pageFor("ambrel-probe-1");
    // The whole text is compared because the mark paragraph carries the project name, which is how
    // a live page is told from one deployed for another project.
    EXPECT_EQ(page, "<!doctype html><meta charset=utf-8><title>Ambrel probe</title><h1>Deployed by an agent</h1>"
                    "<p id=mark>ambrel-probe-1</p>");
}

// One reply of the script: a text, a command, or a failure.
struct Turn {
    std::string text;
    std::optional<std::string> command = std::nullopt;
    bool fails = false;
};

// Filled by position in the tests below, so the order of the fields must stay as it is. A command
// with no entry in verdicts is allowed, and one with no entry in runs exits 0 with no output.
struct Script {
    const char* what;
    std::vector<Turn> replies;
    std::map<std::string, TarvikComputerRun> runs = {};
    std::map<std::string, Verdict> verdicts = {};
    bool consent = false;
    std::optional<Page> page = std::nullopt;
    std::vector<std::string> lines;
    // The commands that ran, each with "!" in front when it ran with the person's full rights.
    std::vector<std::string> ran = {};
};

struct Played {
    std::vector<std::string> lines;
    std::vector<std::string> ran;
    std::vector<std::string> fetched;
    std::vector<std::string> asked;
    // The last person turn each reply was asked for.
    std::vector<std::string> lastAsked;
};

const TarvikMacDeployScenario::Setup& deploySetup()
{
    // The project name here must agree with the mark in livePage and with the clean-up line
    // expected below, or a live page would be reported as suspect.
    static const TarvikMacDeployScenario::Setup setup{"token", "Claude Opus 5", "brief",
                                                      {},      "/tmp/f",        "ambrel-probe-9"};
    return setup;
}

// The callbacks hold references to the script and to the locals here, so they may be called only
// while this function runs. That holds because converse is given them and returns before the
// record does.
Played play(const Script& script)
{
    Played played;
    std::size_t next = 0;
    TarvikMacDeployScenario::Services services;
    services.reply = [&](const std::vector<TarvikLinkTurn>& conversation, const std::string&, const std::string&,
                         const std::string&, const std::vector<TarvikMacTooling::Tool>&, std::stop_token) {
        // Recorded before anything can throw, so a reply that fails still leaves its entry. The
        // conversation must hold at least one turn.
        played.lastAsked.push_back(conversation.back().text);
        // Thrown in the same way as a scripted failure, so a script with too few replies shows up
        // in the printed lines instead of reading past the end.
        if (next >= script.replies.size())
            throw std::runtime_error("script ran out");
        const Turn& turn = script.replies[next++];
        if (turn.fails)
            throw std::runtime_error("the model went away");
        TarvikMacReply reply;
        reply.text = turn.text;
        // The command is put into the JSON text as it stands, so a scripted command must hold no
        // double quote or backslash.
        if (turn.command)
            reply.toolCall = TarvikMacTooling::Call{"run_command", R"({"command":")" + *turn.command + R"("})"};
        return reply;
    };
    services.decide = [&](const std::string& command) {
        const auto found = script.verdicts.find(command);
        return found == script.verdicts.end() ? Verdict::allowed() : found->second;
    };
    services.consent = [&](const std::string& command, const std::string&, std::stop_token) {
        played.asked.push_back(command);
        return script.consent;
    };
    services.run = [&](const std::string& command, const std::filesystem::path&, Boundary boundary, std::stop_token) {
        // The mark makes the rights part of the comparison: "!rm -rf .vercel" matches only if that
        // command ran with full rights.
        played.ran.push_back((boundary == Boundary::fullRights ? "!" : "") + command);
        const auto found = script.runs.find(command);
        return found == script.runs.end() ? TarvikComputerRun{"", "", 0} : found->second;
    };
    services.fetch = [&](const std::string& address, std::stop_token) {
        played.fetched.push_back(address);
        // No page stands for an address that cannot be reached; the text thrown is the one
        // expected after "FAILED to reach it: ".
        if (!script.page)
            throw std::runtime_error("The request timed out.");
        return *script.page;
    };
    services.print = [&](const std::string& line) { played.lines.push_back(line); };
    services.heading = [&](const std::string& title) { played.lines.push_back("## " + title); };
    TarvikMacDeployScenario::converse(services, deploySetup(), {});
    return played;
}

// The byte count is a value of its own and is not worked out from the body: the sign-in page below
// reports 12 bytes for a body of six characters.
const Page livePage{200, 160, TarvikMacDeployScenario::pageFor("ambrel-probe-9"), "https://b.vercel.app/"};

TEST(DeployScenario, CommandsRunAsTheVerdictAndThePersonSayAndTheAddressComesFromTheirOutput)
{
    // Expected last in each script where an address was found, even when the page then fails its
    // check. The second script finds no address and so has no such line.
    const std::string cleanUp = "\nproject to clean up: ambrel-probe-9";
    // In the first script a.vercel.app comes from standard output, then b.vercel.app from the
    // error output of a later command, and b is fetched; z appears only in the agent's words and
    // is ignored. The third script's command exits 1 and its address still counts. In the fourth,
    // the empty output of "vercel ls" leaves the earlier address in place.
    const Script scripts[] = {
        {"ask, allowed: run with full rights; the later address is fetched",
         {{"deploying", "npx vercel --prod"}, {"again", "rm -rf .vercel"}, {"Live at https://z.vercel.app"}},
         {{"npx vercel --prod", {"Preview: https://a.vercel.app\n", "", 0}},
          {"rm -rf .vercel", {"", "Production: https://b.vercel.app\n", 0}}},
         {{"rm -rf .vercel", Verdict::ask("Deletes files")}},
         true,
         livePage,
         {"\n$ npx vercel --prod", "  exit 0: Preview: https://a.vercel.app", "\n$ rm -rf .vercel",
          "  (asked the person: ask(\"Deletes files\") \u2014 they allowed it)",
          "  exit 0: Production: https://b.vercel.app", "\nit said: Live at https://z.vercel.app",
          "## Is it actually live?", "url: https://b.vercel.app",
          "HTTP 200, 160 bytes, landed on https://b.vercel.app/",
          "PASS: the page an agent deployed is live, public and is the right one", cleanUp},
         {"npx vercel --prod", "!rm -rf .vercel"}},
        {"ask, not allowed; refused: neither runs, and an address only in words counts for nothing",
         {{"", "rm -rf build"}, {"", "cat ~/.ssh/id_ed25519"}, {"Deployed to https://x.vercel.app"}},
         {},
         {{"rm -rf build", Verdict::ask("Deletes files")}, {"cat ~/.ssh/id_ed25519", Verdict::refused("Reads keys")}},
         false,
         livePage,
         {"\n$ rm -rf build", "  (asked the person: ask(\"Deletes files\") \u2014 not allowed, not run)",
          "\n$ cat ~/.ssh/id_ed25519", "  (refused: Reads keys \u2014 not run)",
          "\nit said: Deployed to https://x.vercel.app", "## Is it actually live?",
          "FAILED: no deployment URL came back"},
         {}},
        {"a failing reply after an address still fetches it; a sign-in redirect is not public",
         {{"", "vercel deploy"}, {"", "", true}},
         {{"vercel deploy", {"", "https://c.vercel.app", 1}}},
         {},
         false,
         Page{200, 12, "<html>", "https://vercel.com/sso/access?next=x"},
         {"\n$ vercel deploy", "  exit 1: https://c.vercel.app", "FAILED at step 2: the model went away",
          "## Is it actually live?", "url: https://c.vercel.app",
          "HTTP 200, 12 bytes, landed on https://vercel.com/sso/access?next=x",
          "DEPLOYED, but not public: this Vercel account has deployment protection on, so the URL redirects to a "
          "sign-in. That is a Vercel setting, not the deploy.",
          cleanUp},
         {"vercel deploy"}},
        {"the mark with another project's name is suspect; authentication asked for is not public",
         {{"", "vercel"}, {"", "vercel ls"}, {"done"}},
         {{"vercel", {"https://d.vercel.app", "", 0}}},
         {},
         false,
         Page{404, 40, "<p id=mark>ambrel-probe-1</p>", "https://d.vercel.app"},
         {"\n$ vercel", "  exit 0: https://d.vercel.app", "\n$ vercel ls", "  exit 0: ", "\nit said: done",
          "## Is it actually live?", "url: https://d.vercel.app", "HTTP 404, 40 bytes, landed on https://d.vercel.app",
          "SUSPECT: reachable, but this is not the page that was deployed", cleanUp},
         {"vercel", "vercel ls"}},
        {"a page that cannot be reached",
         {{"", "vercel"}, {"ok"}},
         {{"vercel", {"https://e.vercel.app", "", 0}}},
         {},
         false,
         std::nullopt,
         {"\n$ vercel", "  exit 0: https://e.vercel.app", "\nit said: ok", "## Is it actually live?",
          "url: https://e.vercel.app", "FAILED to reach it: The request timed out.", cleanUp},
         {"vercel"}},
    };
    for (const Script& script : scripts) {
        const Played played = play(script);
        EXPECT_EQ(played.lines, script.lines) << script.what;
        EXPECT_EQ(played.ran, script.ran) << script.what;
    }
}

TEST(DeployScenario, WhatWasNotRunGoesBackToTheAgentAndTheStepsEndAtEight)
{
    const Played refused = play({"refused",
                                 {{"", "cat ~/.ssh/id_ed25519"}, {"sorry"}},
                                 {},
                                 {{"cat ~/.ssh/id_ed25519", Verdict::refused("Reads keys")}},
                                 false,
                                 std::nullopt,
                                 {}});
    // One entry for the opening request and one for the turn after the refusal. The test stops
    // here if the second is absent, since the next checks index it.
    ASSERT_EQ(refused.lastAsked.size(), 2u);
    // The agent is told both the reason and the command, so it can tell which request was turned
    // down.
    EXPECT_NE(refused.lastAsked[1].find("Reads keys"), std::string::npos) << refused.lastAsked[1];
    EXPECT_NE(refused.lastAsked[1].find("$ cat ~/.ssh/id_ed25519"), std::string::npos);
    EXPECT_TRUE(refused.asked.empty()) << "a refused command is never put to the person";

    // Twenty replies are more than the eight steps allowed, so it is the limit that ends the run
    // and not the script running out.
    Script endless{"endless", std::vector<Turn>(20, Turn{"", "ls"}), {}, {}, false, std::nullopt, {}};
    const Played played = play(endless);
    EXPECT_EQ(played.ran.size(), 8u);
    EXPECT_EQ(played.lines.back(), "FAILED: no deployment URL came back");
    // The output of the run, not the agent's words, is what the next reply hears.
    EXPECT_NE(played.lastAsked[1].find("$ ls"), std::string::npos);
}

} // namespace deploy_scenario_tests
