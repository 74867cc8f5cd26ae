/*
 * Checks the window scenario, which asks a question, waits for the reply and prints the transcript
 * with verdicts on it. The helpers that turn conversation turns into lines are called directly
 * with handmade turns. The "-window" runs then go through the built application with recorded
 * replies and a fake search service. Seconds, carried sizes and temporary paths differ between
 * runs, so they are masked before the output is compared.
 */
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Diagnostics/DiagnosticRunFixture.hpp"
#include "TarvikMacApp/Diagnostics/WindowScenario.hpp"
#include "TarvikPlatform/AtomicFile.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace tarvik::testing {
namespace windowScenario {

// The ids are random, the chat title is empty and the time is fixed, so a test spells out only the
// author, the text, the agent's name and the evidence.
TarvikLinkTurn turn(TarvikLinkTurn::Author author, std::string text, std::optional<std::string> agent = std::nullopt,
                    std::optional<std::string> evidence = std::nullopt)
{
    return {Uuid::random(),   Uuid::random(),     "", author, std::move(text), Date::fromUnix(0),
            std::move(agent), std::move(evidence)};
}

constexpr auto person = TarvikLinkTurn::Author::person;
// This is the author of a turn, not the name of an agent, which is the third argument of turn and
// may be missing.
constexpr auto agent = TarvikLinkTurn::Author::tarvik;

// The run's own numbers (seconds waited, characters carried) and paths read as fixed words.
std::string masked(std::string output, const std::vector<std::pair<std::string, std::string>>& words = {})
{
    // The two numbers are replaced by pattern before the given words, which are matched literally.
    output = std::regex_replace(output, std::regex("waited [0-9]+s"), "waited Ns");
    output = std::regex_replace(output, std::regex("carried [0-9]+ characters"), "carried N characters");
    // The search continues after the mask, so a mask that contains its own word cannot loop
    // forever. The words must not be empty, or the mask would be put in again and again.
    for (const auto& [word, mask] : words)
        for (auto at = output.find(word); at != std::string::npos; at = output.find(word, at + mask.size()))
            output.replace(at, word.size(), mask);
    return output;
}

} // namespace windowScenario

// Text is trimmed before it is shown, and 701 characters are cut to 700. A turn with an agent's
// name is labelled [Ambrel], one without it [agent]. Evidence that is present but empty still
// prints its line with 0 characters, while missing evidence prints none.
TEST(WindowScenario, TheTranscriptShowsEachTurnAsTheWindowDoesAndCountsEmptyBubbles)
{
    using namespace windowScenario;
    const std::string long701(701, 'x');
    const std::vector<TarvikLinkTurn> turns{
        turn(person, "  what is new?\n"),
        turn(agent, " \n\t ", "orb"),
        turn(person, "\n"),
        turn(agent, long701 + "\n", std::nullopt, "é" + std::string(4, 'e')),
        turn(agent, "  ", "orb", ""),
    };
    // The evidence is five characters though "é" takes two bytes in UTF-8, so characters are
    // counted and not bytes. Three bubbles are marked empty but the total is 2, so the mark and
    // the total follow different rules.
    EXPECT_EQ(TarvikMacScenario::transcriptLines(turns),
              (std::vector<std::string>{"\n[you] what is new?", "\n[Ambrel] (EMPTY BUBBLE — a defect)",
                                        "\n[you] (EMPTY BUBBLE — a defect)", "\n[agent] " + std::string(700, 'x'),
                                        "      (carried 5 characters to the agent, not shown)",
                                        "\n[Ambrel] (EMPTY BUBBLE — a defect)",
                                        "      (carried 0 characters to the agent, not shown)", "\nempty bubbles: 2",
                                        // Blanks are something written, though they count as an empty bubble.
                                        "PASS: it ended with something written"}));

    // The closing verdict needs a last turn that comes from the agent and has some text. These two
    // miss one condition each, while the two blanks at the end of the list above meet both.
    const struct {
        const char* name;
        TarvikLinkTurn last;
    } endings[] = {{"the person spoke last", turn(person, "hello?")}, {"an empty reply", turn(agent, "", "orb")}};
    for (const auto& ending : endings)
        EXPECT_EQ(TarvikMacScenario::transcriptLines({turn(person, "hi"), ending.last}).back(),
                  "FAILED: it ended with nothing to read")
            << ending.name;
}

// The marker in the last turn decides first, and the text from there to its end is printed under
// the PASS line. Without it, sources gathered for the message or an earlier turn that searched
// give FAILED. With neither, there is nothing to judge.
TEST(WindowScenario, TheSourcesVerdictReadsTheLastTurnThenWhatWasLookedUp)
{
    using namespace windowScenario;
    const auto asked = turn(person, "price?");
    // Carries the opening words of a search note, by which an earlier turn is taken as having
    // looked something up even when gathered is false.
    const auto searched = turn(agent, "Searched the web for “price”.", "orb");
    const struct {
        const char* name;
        std::vector<TarvikLinkTurn> turns;
        bool gathered;
        std::vector<std::string> lines;
    } cases[] = {
        {"marker in the answer, to its end",
         {asked, turn(agent, "It costs 5.\n\n**Sources**\n- [A](https://a.example)\n- [B](https://b.example)")},
         false,
         {"PASS: sources are under the answer", "**Sources**\n- [A](https://a.example)\n- [B](https://b.example)"}},
        {"sources gathered for the message still answered",
         {asked, turn(agent, "Did not run `ls`.")},
         true,
         {"FAILED: it looked things up and did not say where"}},
        {"an earlier turn searched",
         {asked, searched, turn(agent, "It costs 5.")},
         false,
         {"FAILED: it looked things up and did not say where"}},
        {"the marker in lower case does not count",
         {asked, turn(agent, "**sources**\n- [A](https://a.example)")},
         false,
         {"nothing was looked up, so there is nothing to credit"}},
    };
    for (const auto& example : cases)
        EXPECT_EQ(TarvikMacScenario::sourcesLines(example.turns, example.gathered), example.lines) << example.name;
}

// The text is cut to 200 characters: 150 of a and then 50 of the 60 b. A missing failure prints as
// "none", and an empty text leaves the label with nothing after it.
TEST(WindowScenario, TheInFlightLineShowsTheFailureAndTheStartOfTheText)
{
    EXPECT_EQ(TarvikMacScenario::inFlightLine("orb", std::nullopt, std::string(150, 'a') + std::string(60, 'b')),
              "still marked in flight — agent orb, failure: none, text: " + std::string(150, 'a') +
                  std::string(50, 'b'));
    EXPECT_EQ(TarvikMacScenario::inFlightLine("nova", "Sign in again.", ""),
              "still marked in flight — agent nova, failure: Sign in again., text: ");
}

// "-window" through the built application, its replies replayed by the backend and its searches
// answered by a fake search service.
class WindowScenarioRun : public DiagnosticRunTest {
protected:
    // The hook is set before the base SetUp so that the backend gets the recordings and the
    // address of the fake search.
    void SetUp() override
    {
        moreBackendOptions = [this](backend::BackendOptions& options) {
            shippedRecordings()(options);
            options.searchURL = search.url("/search");
        };
        DiagnosticRunTest::SetUp();
    }

    LoopbackServer search;
    // Holds the files that runs are told to write with "-replyto".
    TempFolder files;
};

TEST_F(WindowScenarioRun, TheQuestionIsSearchedAnsweredWithItsSourcesAndTheReplyWritten)
{
    // Only the first result has an age, so only its line in the transcript ends with one. The
    // sources under the answer leave it out for both.
    search.reply("/search", {.body = R"([{"url":"https://a.example/phones","title":"Phones","age":"2 days"},)"
                                     R"({"url":"https://b.example/prices","title":"Prices"}])",
                             .contentType = "application/json"});
    signInAsTheApplicationDoes("ada@example.org");
    const auto reply = files / "reply.md";
    const auto result = run({"-window", "-replyto", reply.string()});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    const std::string answer =
        "Replayed answer (no live model answered): going by the pages the search found, the newest iPhone is the "
        "model they list first, at the price they show for it. Each page it came from is named under this answer.";
    const std::string sources = "**Sources**\n"
                                "- [Phones](https://a.example/phones)\n"
                                "- [Prices](https://b.example/prices)";
    // The order shows the flow: the question, the wait, the transcript with the search note as a
    // turn of its own, the written file, and last the sources verdict, which repeats the block
    // from its marker on.
    EXPECT_EQ(windowScenario::masked(result.output, {{reply.string(), "REPLY"}}),
              "model: Claude Opus 5\n"
              "asking: Look up what the newest iPhone is and what it costs, then tell me.\n"
              "waited Ns\n"
              "reply finished\n"
              "commands left 5, tools left 5\n"
              "\n──────── The transcript, as the window would show it\n"
              "\n[you] Look up what the newest iPhone is and what it costs, then tell me.\n"
              "\n[Ambrel] Searched the web for “newest Apple handset and its price (a replayed search)”:\n\n"
              "- [Phones](https://a.example/phones) — 2 days\n"
              "- [Prices](https://b.example/prices)\n"
              "      (carried N characters to the agent, not shown)\n"
              "\n[Ambrel] " +
                  answer + "\n\n" + sources +
                  "\n"
                  "\nempty bubbles: 0\n"
                  "PASS: it ended with something written\n"
                  "\nwrote the reply to REPLY\n"
                  "\n──────── Does the answer say where it came from?\n"
                  "PASS: sources are under the answer\n" +
                  sources + "\n");
    // The file holds the last reply with its sources, without the label or the closing line break
    // of the printed transcript.
    EXPECT_EQ(readFileIfPresent(reply), answer + "\n\n" + sources);
}

TEST_F(WindowScenarioRun, ASearchWithNothingFoundIsNotCreditedAndAnUnwritableReplyIsReported)
{
    search.reply("/search", {.body = "[]", .contentType = "application/json"});
    // Run before signing in, so that it meets an application without a session; it says so and
    // still exits with 0.
    const auto nobody = run({"-window"});
    EXPECT_EQ(nobody.exitCode, 0) << nobody.errorOutput;
    EXPECT_EQ(nobody.output, "no session — sign in first\n");

    signInAsTheApplicationDoes("ada@example.org");
    // The missing folder makes the write fail, while the scenario goes on to its last step.
    const auto unwritable = files / "no-such-folder" / "reply.md";
    const auto result = run({"-window", "-model", "Claude Haiku 4.5", "-replyto", unwritable.string()});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    const std::string output = windowScenario::masked(result.output, {{unwritable.string(), "REPLY"}});
    EXPECT_TRUE(output.starts_with("model: Claude Haiku 4.5\n")) << output;
    // With no results the note ends in a full stop, where a search that found something has a
    // colon and a list.
    EXPECT_NE(
        output.find("\n[Ambrel] Searched the web for “newest Apple handset and its price (a replayed search)”.\n"),
        std::string::npos)
        << output;
    // The search counts as looking something up even though it found nothing, so an answer without
    // a sources block gets the FAILED line. The system's own error text is printed for the write.
    EXPECT_TRUE(output.ends_with("\nempty bubbles: 0\n"
                                 "PASS: it ended with something written\n"
                                 "\ncould not write the reply to REPLY: No such file or directory\n"
                                 "\n──────── Does the answer say where it came from?\n"
                                 "FAILED: it looked things up and did not say where\n"))
        << output;
    // A failed write must not have created the folder on the way.
    EXPECT_FALSE(std::filesystem::exists(unwritable.parent_path()));
}

} // namespace tarvik::testing
