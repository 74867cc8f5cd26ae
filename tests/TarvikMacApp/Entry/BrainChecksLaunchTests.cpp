/*
 * Runs the built application with -brain over a six-file project and looks for whole blocks of its
 * printed report. One test first saves a document enriched with stated goals, rules, constraints
 * and a decision, changes a source file, and passes the document back through -since together with
 * a proposal after -ask. The other runs without such facts and checks how the report words their
 * absence. The saved document has to be made before the source file changes, since the report
 * compares the two.
 */
#include "Support/TempFolder.hpp"
#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::testing::brain_checks_launch_tests {

// A small project whose parts pull against a principle: a user model, billing that uses it, a page
// that uses billing, and three services that reach away from this computer.
class BrainChecksLaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The imports form a chain from page.ts to billing.ts to user.ts, which gives the 2
        // dependencies the report counts. The last three files import nothing; the words in their
        // names and constants are all that ties them to the principle about staying local.
        project.write("src/user.ts", "export class User {}");
        project.write("src/billing.ts", "import { User } from './user'");
        project.write("src/views/page.ts", "import './billing'");
        project.write("src/cloud.ts", "export const cloud = 1");
        project.write("src/remote.ts", "export const remote = 1");
        project.write("src/hosted.ts", "export const hosted = 1");
    }

    Process::Result brain(std::vector<std::string> arguments) const
    {
        Process::Options options;
        options.arguments = {TARVIK_VIRUVIREDARO, "-brain", project.path().string()};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        // The offscreen platform lets Qt start without a display. The home folder sits inside the
        // scanned project here, yet the expected counts stay at six parts.
        options.environment = {
            {"QT_QPA_PLATFORM", "offscreen"}, {"TARVIK_HOME", (project / "home").string()}, {"PATH", "/usr/bin:/bin"}};
        options.separateErrorOutput = true;
        options.timeout = std::chrono::seconds(60);
        return Process::run(options);
    }

    // The brain as the application builds it, given the facts a person states.
    std::filesystem::path writeEarlier() const
    {
        const auto built = brain({"-json"});
        // With -json and nothing else the output is the document alone, so it is parsed whole.
        TarvikBrain earlier = json::decode<TarvikBrain>(json::parse(built.output));
        earlier.intent.nonGoals = {"cloud sync for teams"};
        earlier.dna.rules = {"Stay local and private"};
        // The first constraint carries a check on a path and counts as enforced automatically. The
        // second has none, so it is the one the report lists as a rule nothing checks.
        earlier.constraints = {
            {"c-1",
             TarvikConstraintGroup::security,
             "Billing stays as it is.",
             TarvikConstraintCheck{TarvikConstraintCheck::Kind::forbidPath, "src/billing.ts"},
             {}},
            {"c-2", TarvikConstraintGroup::business, "Never store passwords in plain text.", std::nullopt, {}}};
        // The title shares the words data, remote, send and user with the proposal used in the
        // test, and that overlap is what the reported conflict names.
        earlier.decisions = {{.id = "d-1",
                              .title = "Never send user data to remote servers",
                              .why = "Privacy comes first",
                              .components = {"src/user.ts"}}};
        return project.write("earlier.json", json::dump(json::encode(earlier)));
    }

    TempFolder project;
};

TEST_F(BrainChecksLaunchTest, PrintsFindingsHealthIntegrityAndWhatAProposalRunsInto)
{
    const std::filesystem::path earlier = writeEarlier();
    // This must follow writeEarlier(): user.ts now differs from what the saved document describes,
    // which makes 1 of the 6 parts unverified.
    project.write("src/user.ts", "export class Person {}");
    // The proposal's words match the names of user.ts, remote.ts and billing.ts, which the brief
    // lists. The contract also allows page.ts, the file that imports billing.ts. Of the three
    // services only remote is mentioned, so the proposal's drift names it alone.
    const auto result = brain({"-since", earlier.string(), "-ask", "Send user data to remote billing"});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    // Each entry is one unbroken block, so the order and wording of lines inside it must match
    // exactly, while the blocks themselves may stand anywhere in the output.
    for (const char* lines : {
             // The findings, ranked, with the stated facts of the earlier brain carried over.
             "Findings: 1 thing worth your attention, and 2 more.\n"
             "Finding tests.untested (tests, urgent): 6 parts have no test; billing, cloud, hosted, remote, user\n"
             "Finding integrity.Stay local and private (integrity, worth): The product is moving away from "
             "\u201CStay local and private\u201D; cloud, hosted, remote\n"
             "Finding security.unenforced (security, note): 1 rule nothing checks; Never store passwords in plain "
             "text.\n",
             // The earlier brain's states against the files read; the proposal's conflict counts.
             "Health: 33%\n"
             "Signal Context: watch, 0 orphaned, 1 unverified of 6\n"
             "Signal Architecture: good, 2 of 2 dependencies have evidence\n"
             "Signal Decisions: bad, 1 conflict\n"
             "Signal Tests: bad, 0 named; 6 of 6 parts have none\n"
             "Signal Security: good, 1 rule, 1 enforced automatically\n"
             "Signal Agents: unknown, nobody is working\n",
             "Integrity: worst drift medium\n"
             "Drift medium from \"Stay local and private\": cloud, hosted, remote\n"
             "Held: not cloud sync for teams\n",
             "Brief names: src/billing.ts, src/remote.ts, src/user.ts\n"
             "Contract allows: src/billing.ts, src/remote.ts, src/user.ts, src/views/page.ts; forbids: none; new "
             "files: "
             "allowed\n"
             "Conflict high with decision:d-1 (Never send user data to remote servers): Privacy comes first; shared "
             "words: data, remote, send, user\n"
             "Proposal drifts from \"Stay local and private\": remote\n",
         })
        EXPECT_NE(result.output.find(lines), std::string::npos) << lines << result.output;
}

TEST_F(BrainChecksLaunchTest, WithoutStatedFactsTheChecksSayWhatIsMissing)
{
    // With no earlier document there is nothing to differ from, so no part is unverified, and
    // decisions are reported as unknown rather than bad.
    const auto plain = brain({});
    ASSERT_EQ(plain.exitCode, 0) << plain.errorOutput;
    for (const char* lines : {"Signal Context: good, 0 orphaned, 0 unverified of 6\n"
                              "Signal Architecture: good, 2 of 2 dependencies have evidence\n"
                              "Signal Decisions: unknown, nothing written down yet\n",
                              "Integrity: no drift\nHeld: none\n"})
        EXPECT_NE(plain.output.find(lines), std::string::npos) << lines << plain.output;

    // No word of this text matches a part's name, so the brief and the contract come out as none,
    // while new files remain allowed.
    const auto asked = brain({"-ask", "Polish the readme"});
    for (const char* lines : {"Brief names: none\nContract allows: none; forbids: none; new files: allowed\n"
                              "Conflicts: none\nProposal drifts: none\n"})
        EXPECT_NE(asked.output.find(lines), std::string::npos) << lines << asked.output;

    const auto written = brain({"-json"});
    // The earlier runs of this test used the home folder inside the project, and the count must
    // still be the six source files.
    EXPECT_EQ(json::decode<TarvikBrain>(json::parse(written.output)).components.size(), 6u)
        << "the document alone, without the checks";
}

} // namespace tarvik::testing::brain_checks_launch_tests
