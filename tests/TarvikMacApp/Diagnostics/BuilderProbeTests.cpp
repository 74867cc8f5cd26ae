/*
 * Checks the probes that draft agents and skills or import skills, at two levels. The
 * BuilderProbeLines tests call the formatting and host-choosing functions directly with made-up
 * values. The fixture-based tests start the application with command-line arguments and compare
 * its exit code and printed text. There the model is answered by recordings, picked by words in
 * the prompt or by the writer's instructions, and GitHub by a loopback server, so the expected
 * text is exact. Recordings, environment and sign-in have to be in place before run() is called.
 */
#include "BackendSupport/BackendFixture.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikMacApp/Diagnostics/BuilderProbes.hpp"
#include "TarvikMacApp/Diagnostics/DiagnosticRunFixture.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikMacApp/Skills/OrbSkillIntake.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarvik::testing {
namespace builder_probe_tests {

using Lines = std::vector<std::string>;

TEST(BuilderProbeLines, AWrittenAgentLinesUpItsValuesAndMarksSkillsWithoutANote)
{
    // Two skills but one note, so that both forms of the skill line appear. Labels are padded to
    // nine columns, which is why "name:" is followed by four spaces and "mission:" by one.
    TarvikOrbBuilderReader::Written agent{.name = "Scout",
                                          .role = "researcher",
                                          .summary = "Finds sources.",
                                          .mission = "Find and weigh sources.",
                                          .skills = {"Sourcing", "Reporting"},
                                          .skillNotes = {{"Sourcing", "Finds where a claim comes from."}},
                                          .domain = TarvikDomain::research};
    EXPECT_EQ(TarvikMacBuilderProbes::agentLines(agent),
              (Lines{"name:    Scout", "role:    researcher", "domain:  research", "summary: Finds sources.",
                     "skill:   Sourcing \u2014 Finds where a claim comes from.",
                     "skill:   Reporting \u2014 \u2014 no description", "mission: Find and weigh sources."}));
    // The note for Sourcing stays behind on purpose: skill lines follow the list of skills, so a
    // note without its skill prints nothing.
    agent.skills.clear();
    agent.domain = TarvikDomain::marketing;
    EXPECT_EQ(TarvikMacBuilderProbes::agentLines(agent),
              (Lines{"name:    Scout", "role:    researcher", "domain:  marketing", "summary: Finds sources.",
                     "mission: Find and weigh sources."}));
}

TEST(BuilderProbeLines, EveryPlaceholderTakesTheFirstSkill)
{
    struct Case {
        std::string question;
        std::vector<std::string> skills;
        std::string asked;
    };
    // The last case has a skill that is itself called "{skill}". Text put in must not be searched
    // again, or the replacement would find its own result and never finish. With no skills the
    // words "your first skill" stand in, and a misspelt placeholder is left as it is.
    for (const Case& each : std::vector<Case>{
             {"use {skill}, then {skill}", {"Recap", "Check"}, "use Recap, then Recap"},
             {"use {skill}", {}, "use your first skill"},
             {"no placeholder {skil}", {"Recap"}, "no placeholder {skil}"},
             {"{skill}{skill}", {"{skill}"}, "{skill}{skill}"},
         })
        EXPECT_EQ(TarvikMacBuilderProbes::withSkill(each.question, each.skills), each.asked) << each.question;
}

TEST(BuilderProbeLines, AnImportShowsItsCountAndTheFirstSixSkills)
{
    std::vector<TarvikSkill> skills;
    // Nine skills are more than the six that are listed, so the count and the listing have to
    // differ.
    for (int index = 1; index <= 9; ++index) {
        TarvikSkill skill;
        skill.name = "Skill " + std::to_string(index);
        skill.command = "skill-" + std::to_string(index);
        skill.summary = "Short.";
        // Counts as 6 characters: the accented letter with its combining mark is one, then the
        // space and the four letters of "step". Counting bytes or code points would give more.
        skill.instructions = "é\u0301 step";
        skills.push_back(skill);
    }
    // 119 characters and then a letter with a combining accent, which the cut keeps whole.
    skills[0].summary = std::string(119, 's') + "e\u0301" + "tail";
    const Lines lines = TarvikMacBuilderProbes::importLines(skills);
    // One count line, then three lines for each of six skills, 19 in all. Skill n starts at index
    // 1 + 3 * (n - 1), so the sixth starts at 16 and ends the list at 18.
    ASSERT_EQ(lines.size(), 1u + 6 * 3);
    EXPECT_EQ(lines[0], "found: 9");
    EXPECT_EQ(
        (Lines(lines.begin() + 1, lines.begin() + 4)),
        (Lines{"- Skill 1  [/skill-1]", "    " + std::string(119, 's') + "e\u0301", "    instructions: 6 chars"}));
    EXPECT_EQ(lines.back(), "    instructions: 6 chars");
    EXPECT_EQ(lines[16], "- Skill 6  [/skill-6]");
    EXPECT_EQ(TarvikMacBuilderProbes::importLines({}), (Lines{"found: 0"}));
}

TEST(BuilderProbeLines, GitHubIsReadOnlyOverHttpsOrOnThisComputer)
{
    struct Case {
        std::string api;
        std::string raw;
        bool read;
    };
    // An empty string here means that the variable is not set. The pair is refused as a whole when
    // either half is: the fifth case has a good API host but a raw host on the local network,
    // which is not this computer. Loopback excuses plain http but not another scheme such as ftp.
    for (const Case& each : std::vector<Case>{
             {"", "", true},
             {"https://github.example/api/", "http://127.0.0.1:9/raw", true},
             {"http://localhost:8080", "https://raw.example", true},
             {"http://github.example", "", false},
             {"", "http://192.168.1.5/raw", false},
             {"ftp://127.0.0.1", "", false},
         }) {
        // Both guards live inside the loop body, so one case's hosts are gone before the next case
        // sets its own.
        ScopedEnvironment api("TARVIK_GITHUB_API", each.api.empty() ? std::nullopt : std::optional(each.api));
        ScopedEnvironment raw("TARVIK_GITHUB_RAW", each.raw.empty() ? std::nullopt : std::optional(each.raw));
        if (!each.read) {
            EXPECT_THROW(TarvikMacBuilderProbes::gitHubHosts(), TarvikOrbSkillIntake::Problem) << each.api << each.raw;
            continue;
        }
        const auto hosts = TarvikMacBuilderProbes::gitHubHosts();
        EXPECT_EQ(hosts.api,
                  each.api.empty() ? "https://api.github.com" : each.api.substr(0, each.api.find_last_not_of('/') + 1));
        EXPECT_EQ(hosts.raw, each.raw.empty() ? "https://raw.githubusercontent.com" : each.raw);
    }
}

// The probes through the built application, with the shipped recordings answering the model.
class BuilderProbeRunTest : public DiagnosticRunTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp runs, so that the options are complete by the time the fixture
        // uses them.
        moreBackendOptions = BackendFixture::shippedRecordings();
        DiagnosticRunTest::SetUp();
    }
};

// Without a sign-in the writers are still asked, and only "-buildagent" and "-skillprobe" fail.
TEST_F(BuilderProbeRunTest, WithoutASignInTheWritingFailsAsEachProbeSays)
{
    const std::string expired = "Sign in again \u2014 the session expired.";
    // The same missing session ends differently in each probe: "-buildagent" reports the reason
    // with status 1, "-skillprobe" says just that nothing was written, and "-skillwrite" prints
    // the reason yet ends with 0. A script reading the exit code alone would take that last one
    // for success.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    } cases[] = {
        {{"-buildagent", "buildagent: a scout"}, 1, "buildagent failed: " + expired + "\n"},
        {{"-skillprobe", "skillprobe: a tutor", "use {skill}"}, 1, "skillprobe: nothing written\n"},
        {{"-skillwrite", "skillwrite: a recap"}, 0, "write failed: " + expired + "\n"},
    };
    for (const auto& each : cases) {
        const auto result = run(each.arguments);
        EXPECT_EQ(result.exitCode, each.status) << each.arguments[0] << result.errorOutput;
        EXPECT_EQ(result.output, each.output) << each.arguments[0];
    }
}

TEST_F(BuilderProbeRunTest, BuildAgentPrintsTheWrittenAgent)
{
    // The session has to exist before run(), because the application is started there and looks
    // for it on its own.
    signInAsTheApplicationDoes("ada@example.org");
    const auto result = run({"-buildagent", "buildagent: someone who checks sources"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "name:    Replay Helper\n"
                             "role:    assistant\n"
                             "domain:  custom\n"
                             "summary: An agent drafted by a replayed model, not a live one.\n"
                             "skill:   Summarise \u2014 \u2014 no description\n"
                             "skill:   Check \u2014 \u2014 no description\n"
                             "mission: You were drafted offline by a replayed answer. Help with the task you are "
                             "given, and say plainly what you did and what you checked.\n");
}

// A model of another wire shape has no recording chosen by the writer's instructions: the word of
// the description picks the written agent.
TEST_F(BuilderProbeRunTest, BuildAgentInAnotherShapeIsAnsweredByTheDescriptionsWord)
{
    signInAsTheApplicationDoes("ada@example.org");
    // Selects the model through the account's library file, since the probe is given no model
    // argument. The stream is a temporary, destroyed at the end of this statement, so the file is
    // flushed and closed before the application starts. It has to follow the sign-in, or the
    // sign-in could write over it.
    std::ofstream(TarvikMacLibraryStore::url("ada@example.org"))
        << R"({"folders":[],"settings":{"email":"ada@example.org","modelName":"Gemini Flash"}})";
    const auto result = run({"-buildagent", "buildagent: someone who checks sources"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    // The description is the same as in the test before, yet another agent comes back, which shows
    // that the model's wire shape decided how the recording was chosen. Reporting carries no note
    // and gets the mark for it.
    EXPECT_EQ(result.output, "name:    Replay Scout\n"
                             "role:    researcher\n"
                             "domain:  research\n"
                             "summary: A replayed agent written offline, not by a live model.\n"
                             "skill:   Sourcing \u2014 Finds where a claim comes from, as a replayed note says.\n"
                             "skill:   Weighing \u2014 Compares sources and says which to trust.\n"
                             "skill:   Reporting \u2014 \u2014 no description\n"
                             "mission: You were written from a replayed answer. Gather sources, weigh them and "
                             "report what you found.\n");
}

TEST_F(BuilderProbeRunTest, SkillProbeAsksTheWrittenAgentWithItsFirstSkill)
{
    signInAsTheApplicationDoes("ada@example.org");
    // The second argument describes the agent to write and the third is the question for it. Each
    // is a separate request to the model: the description has no keyword, while "skillask:" at the
    // head of the question picks the recorded answer.
    const auto result = run({"-skillprobe", "a tutor", "skillask: use {skill}, then {skill} again"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    // Both placeholders become Summarise, the first of the two written skills. The answer names
    // another skill because its text is a fixed recording.
    EXPECT_EQ(result.output, "agent: Replay Helper\n"
                             "skills: Summarise | Check\n"
                             "asked: skillask: use Summarise, then Summarise again\n"
                             "answer: Replayed answer (no live model answered): using my Worked example skill, here "
                             "is one solved case first, then the rule it shows.\n");
}

TEST_F(BuilderProbeRunTest, SkillWritePrintsTheWrittenSkill)
{
    signInAsTheApplicationDoes("ada@example.org");
    const auto result = run({"-skillwrite", "skillwrite: say what you are about to do"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "name: Replayed habit\n"
                             "command: /replayed-habit\n"
                             "summary: A skill written by a replayed model, not a live one.\n"
                             "instructions: This skill was written offline by a replayed answer, so it says nothing "
                             "of what was described. Before you answer, say in one line what you are about to do. "
                             "When the person asks for nothing, skip this.\n");
}

// GitHub's tree listing and raw files, from loopback.
class SkillImportRunTest : public DiagnosticRunTest {
protected:
    void SetUp() override
    {
        // Both hosts point at one server, with "/raw" keeping file requests apart from API
        // requests. Plain http is accepted here because the server is on loopback. The variables
        // are set before the base SetUp, and well before run() starts the application.
        environment = {{"TARVIK_GITHUB_API", github.url("")}, {"TARVIK_GITHUB_RAW", github.url("/raw")}};
        DiagnosticRunTest::SetUp();
    }

    // Built together with the fixture, before SetUp is called, so its address is already known
    // there.
    LoopbackServer github;
};

TEST_F(SkillImportRunTest, ImportListsTheFirstSixOfNineSkills)
{
    std::string tree = R"({"truncated":false,"tree":[)";
    for (int index = 1; index <= 9; ++index) {
        const std::string folder = "skills/habit-" + std::to_string(index);
        tree += std::string(index == 1 ? "" : ",") + R"({"path":")" + folder + R"(/SKILL.md","type":"blob"})";
        // Each file is served at the path that the raw host prefix, the repository, HEAD and the
        // path from the tree make together.
        github.reply("/raw/octo/habits/HEAD/" + folder + "/SKILL.md",
                     {.body = "---\nname: Habit " + std::to_string(index) + "\ndescription: Does habit number " +
                              std::to_string(index) + " well.\n---\nDo the habit.\n"});
    }
    github.reply("/repos/octo/habits/git/trees/HEAD", {.body = tree + "]}", .contentType = "application/json"});

    const auto result = run({"-skillimport", "octo/habits"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    // The count covers all nine files although six are listed. "Do the habit." is 13 characters:
    // neither the front matter nor the final newline is counted. The command comes from the name,
    // so "Habit 1" becomes "/habit-1".
    std::string expected = "found: 9\n";
    for (int index = 1; index <= 6; ++index)
        expected += "- Habit " + std::to_string(index) + "  [/habit-" + std::to_string(index) +
                    "]\n    Does habit number " + std::to_string(index) + " well.\n    instructions: 13 chars\n";
    EXPECT_EQ(result.output, expected);
}

TEST_F(SkillImportRunTest, ASpentAllowanceIsPrintedAndStillEndsWell)
{
    // The status 403 comes with a remaining allowance of 0, and the message printed is about
    // waiting, not about access. The repository is given as a full address this time, and the
    // request still goes to the same tree path as for "octo/habits".
    github.reply("/repos/octo/habits/git/trees/HEAD", {.status = 403,
                                                       .headers = {{"x-ratelimit-remaining", "0"}},
                                                       .body = R"({"message":"API rate limit exceeded"})",
                                                       .contentType = "application/json"});
    const auto result = run({"-skillimport", "https://github.com/octo/habits"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "import failed: GitHub is limiting requests for now. Try again in a few minutes.\n");
}

} // namespace builder_probe_tests
} // namespace tarvik::testing
