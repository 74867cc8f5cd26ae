/*
 * Checks the probes that send a prompt through the chat, routing, handoff, tool and mission paths
 * and print what came back. The ChatProbeLines tests give replies and decisions straight to the
 * functions that format them. ChatProbeRunTest starts the application against recorded answers,
 * where a word at the head of the prompt, such as "handoffprobe:", picks the recording.
 * ChatProbeProviderTest puts its own handler behind the provider's address to produce a stall or
 * an error. In both fixtures the sign-in comes before run(), except where the missing session is
 * the point.
 */
#include "TarvikMacApp/AgentTools/MacHere.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Diagnostics/ChatProbes.hpp"
#include "TarvikMacApp/Diagnostics/DiagnosticRunFixture.hpp"

#include "BackendSupport/BackendFixture.hpp"
#include "TarvikBackend/BackendOptions.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <regex>
#include <string>
#include <vector>

namespace tarvik::testing {

namespace {

namespace Probes = TarvikMacChatProbes;

// Opens the recorded chat answers used below, so an expected text that starts with it shows that
// no live model was asked.
const std::string chatProbeLead = "Replayed answer (no live model answered): ";

// Every file under `folder` outside its temporary folder that mentions `text`.
std::vector<std::string> chatProbeFilesMentioning(const std::filesystem::path& folder, const std::string& text)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // The first component of the path relative to `folder` decides, so just a top-level "tmp"
        // is left out and a deeper folder of that name is still searched.
        if (!entry.is_regular_file() || *std::filesystem::relative(entry.path(), folder).begin() == "tmp")
            continue;
        // A file that is gone by the time it is read counts as empty, not as an error.
        if (readFileIfPresent(entry.path()).value_or("").find(text) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

} // namespace

TEST(ChatProbeLines, RosterAndColleagues)
{
    // The roster puts orb in front of the team it is given without looking for duplicates.
    // colleagues() then has to drop every entry equal to the speaker, not just the first, or orb
    // would end up as its own colleague in the last check.
    EXPECT_EQ(Probes::roster({"orb"}), (std::vector<std::string>{"orb", "orb"})) << "\"-team orb\" keeps both";
    const auto everyone = Probes::roster({"nova", "iris", "forge", "aegis"});
    EXPECT_EQ(Probes::colleagues(everyone, "orb"), (std::vector<std::string>{"nova", "iris", "forge", "aegis"}));
    EXPECT_EQ(Probes::colleagues(everyone, "forge"), (std::vector<std::string>{"orb", "nova", "iris", "aegis"}));
    EXPECT_TRUE(Probes::colleagues(Probes::roster({"orb"}), "orb").empty());
}

TEST(ChatProbeLines, ToolRunAndAskReportsCutByCharacters)
{
    // A combining accent right at the cut goes with its letter: characters are what a person sees.
    const std::string accented = std::string(199, 'a') + "e\u0301" + "zz";
    // The reply holds the text, the tokens in and out, and the tool call. A call wins over the
    // text: its arguments are printed raw and the command is taken out of them. Without one, the
    // report looks for an "@run" line, and "said" still shows that line. The cut at 200 characters
    // is written as substr(0, 202) because 199 letters, the "e" and its two-byte accent make 202
    // bytes.
    const struct {
        const char* name;
        TarvikMacReply reply;
        std::vector<std::string> lines;
    } tools[] = {
        {"a tool call",
         {"x", 1, 2, TarvikMacTooling::Call{"run_command", R"({"command":"python3 --version"})"}},
         {"tool call: run_command", R"(arguments: {"command":"python3 --version"})", "command: python3 --version"}},
        {"a tool call without a command",
         {"", {}, {}, TarvikMacTooling::Call{"run_command", "{}"}},
         {"tool call: run_command", "arguments: {}", "command: -"}},
        {"a run line",
         {"Checking.\n@run python3 --version", {}, {}, {}},
         {"tool call: none", "marker: python3 --version", "said: Checking.\n@run python3 --version"}},
        {"words only, cut at 200",
         {accented, {}, {}, {}},
         {"tool call: none", "marker: -", "said: " + accented.substr(0, 202)}},
    };
    for (const auto& example : tools)
        EXPECT_EQ(Probes::toolLines(example.reply), example.lines) << example.name;

    EXPECT_EQ(Probes::runLines(12, {"hello", 40, 12, {}}),
              (std::vector<std::string>{"probe chunks: 12", "probe reply: hello", "probe usage: in=40 out=12"}));
    // Token counts the provider did not send are printed as "-", so they can't be mistaken for a
    // real 0.
    EXPECT_EQ(Probes::runLines(1, {accented, {}, {}, {}}),
              (std::vector<std::string>{"probe chunks: 1", "probe reply: " + accented.substr(0, 202),
                                        "probe usage: in=- out=-"}));

    TarvikUsageLedger ledger;
    // Of the two spends, the first brings 30 + 14 = 44 tokens. The second has no usage, so it adds
    // nothing to the total but is counted both as a spend and as uncounted.
    ledger.record({Uuid::random(), Date{}, {30, 14}, 1, "Orb \u00b7 Claude Opus 5"});
    ledger.record({Uuid::random(), Date{}, {}, 1, "Orb \u00b7 Claude Opus 5"});
    // The ask report cuts at 160 characters, so 159 letters leave room for one of the two accented
    // ones.
    const std::string long_ = std::string(159, 'b') + "\u00e9\u00e9";
    EXPECT_EQ(Probes::askLines(long_, ledger),
              (std::vector<std::string>{"ask reply: " + std::string(159, 'b') + "\u00e9",
                                        "ask ledger: 44 tokens, 2 spend(s), uncounted 1"}));
}

TEST(ChatProbeLines, RouteAndHandoffReports)
{
    EXPECT_EQ(Probes::routeLines(std::nullopt), std::vector<std::string>{"route: no decision"});
    // A decision for orb can still name a better suited agent outside the team. Absent values are
    // printed as "-", so the report has the same four lines for any decision.
    EXPECT_EQ(Probes::routeLines(TarvikMacRouting::Decision{"orb", "Nobody fits.", "muse", std::nullopt}),
              (std::vector<std::string>{"route: orb (" + TarvikOrbCopy::name("orb") + ")", "because: Nobody fits.",
                                        "suggested: muse", "create instead: -"}));

    // Holds orb, nova and iris, and a handoff counts just when its addressee is among them. For
    // nova the handoff line is taken out of the shown text. For forge the reply is shown whole, so
    // the request isn't silently lost, and the plain mention "@forge" is no handoff either.
    const auto team = Probes::roster({"nova", "iris"});
    EXPECT_EQ(
        Probes::handoffLines("Mine is done.\n@handoff nova: Size the market", team),
        (std::vector<std::string>{"raw: Mine is done.\n@handoff nova: Size the market", "---", "shown: Mine is done.",
                                  "handoff -> nova (" + TarvikOrbCopy::name("nova") + ")", "asking: Size the market"}));
    EXPECT_EQ(Probes::handoffLines("Ask @forge.\n@handoff forge: build it", team),
              (std::vector<std::string>{"raw: Ask @forge.\n@handoff forge: build it", "---",
                                        "shown: Ask @forge.\n@handoff forge: build it", "handoff -> none"}))
        << "forge is not on this team";
}

// The chat probes of the built application, answered by the shipped recordings.
class ChatProbeRunTest : public DiagnosticRunTest {
protected:
    void SetUp() override
    {
        moreBackendOptions = BackendFixture::shippedRecordings();
        DiagnosticRunTest::SetUp();
    }
};

TEST_F(ChatProbeRunTest, WithoutASessionEachProbeSaysSo)
{
    // Routing without a session is not an error: the probe reports no decision and ends with 0.
    // The others cannot go on and end with 1.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    } cases[] = {
        {{"-routeprobe", "routeprobe: who should write the tests"}, 0, "route: no decision\n"},
        {{"-handoffprobe", "orb", "-ask", "handoffprobe: size it"}, 1, "handoff: no session\n"},
        {{"-toolprobe", "Claude Haiku 4.5"}, 1, "tool: no session\n"},
        {{"-runprobe", "runprobe: count"}, 1, "probe: no session \u2014 sign in first\n"},
        {{"-wiredump", "Claude Haiku 4.5"}, 1, "dump: no session\n"},
    };
    for (const auto& example : cases) {
        const auto result = run(example.arguments);
        EXPECT_EQ(result.exitCode, example.status) << example.arguments[0] << result.errorOutput;
        EXPECT_EQ(result.output, example.output) << example.arguments[0];
    }
    // Kept out of the table because just the start of the line is fixed here, not the reason that
    // follows it.
    const auto asked = run({"-askprobe", "askprobe: two and two"});
    EXPECT_EQ(asked.exitCode, 1) << asked.errorOutput;
    EXPECT_TRUE(asked.output.starts_with("ask failed: ")) << asked.output;
}

TEST_F(ChatProbeRunTest, AskProbeAnswersInAScratchLibraryWithTheModelChosen)
{
    signInAsTheApplicationDoes("ada@example.org");
    const auto result = run({"-askprobe", "askprobe: two and two", "-model", "GPT-5.5"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "ask reply: " + chatProbeLead +
                                 "the question reached the model, and this short answer came back.\n"
                                 "ask ledger: 44 tokens, 1 spend(s), uncounted 0\n");

    std::vector<json::Value> scratch;
    // The scratch library is found by the prefix of its folder's name. Folders without a
    // library.json are passed over.
    for (const auto& entry : std::filesystem::directory_iterator(folders::temporary()))
        if (entry.path().filename().string().starts_with("tarvik-scratch-"))
            if (const auto text = readFileIfPresent(entry.path() / "library.json"))
                scratch.push_back(json::parse(*text));
    // Stops the test here if there is not exactly one, since the checks below index the first. It
    // has to run before the second ask further down, which may leave a scratch library of its own.
    ASSERT_EQ(scratch.size(), 1u);
    EXPECT_EQ(scratch[0]["settings"]["modelName"], "GPT-5.5");
    EXPECT_NE(json::dump(scratch[0]["settings"]["ledger"]).find("GPT-5.5"), std::string::npos)
        << "the reply was made with the model chosen";
    EXPECT_NE(json::dump(scratch[0]["folders"]).find("\"probe\""), std::string::npos);
    // The search leaves out the temporary folder under the home, so it covers what the person
    // keeps. An unfinished redirect to the scratch library would show up here as a file containing
    // the question.
    EXPECT_EQ(chatProbeFilesMentioning(home.path(), "two and two"), std::vector<std::string>{})
        << "the person's own library is untouched";

    // Asks as orb, who is already on every roster, and checks just that this ends well.
    const auto asOrb = run({"-askprobe", "askprobe: again", "-agent", "orb"});
    EXPECT_EQ(asOrb.exitCode, 0) << asOrb.errorOutput;
}

TEST_F(ChatProbeRunTest, RouteProbeNamesTheDispatchersPick)
{
    signInAsTheApplicationDoes("ada@example.org");
    // Shared by both cases because the dispatcher's answer is the same recording. When the pick
    // falls back to orb, the printed reason is still the one given for forge, and forge is not
    // offered as a suggestion.
    const std::string because = "because: Forge writes code and its tests (a replayed decision).\n"
                                "suggested: -\ncreate instead: -\n";
    const struct {
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        {{"-routeprobe", "routeprobe: who should write the tests"},
         "route: forge (" + TarvikOrbCopy::name("forge") + ")\n" + because},
        // forge is not on a team of orb alone, so the pick falls back to orb.
        {{"-routeprobe", "routeprobe: who should write the tests", "-team", "orb"},
         "route: orb (" + TarvikOrbCopy::name("orb") + ")\n" + because},
    };
    for (const auto& example : cases) {
        const auto result = run(example.arguments);
        EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
        EXPECT_EQ(result.output, example.output);
    }
}

TEST_F(ChatProbeRunTest, HandoffProbeShowsTheHandoffParsedFromTheReply)
{
    signInAsTheApplicationDoes("ada@example.org");
    const std::string said = chatProbeLead + "the research part of this belongs to a colleague.";
    const std::string handing = "@handoff nova: Size the market for electric cargo bikes";
    const auto handed = run({"-handoffprobe", "orb", "-ask", "handoffprobe: size it"});
    EXPECT_EQ(handed.exitCode, 0) << handed.errorOutput;
    // Without "-team" the colleagues are the default team minus the speaker, orb. The raw part
    // holds the whole reply, while the shown part ends before the handoff line, whose task appears
    // again after "asking:".
    EXPECT_EQ(handed.output, "handoff: signed in\n"
                             "handoff: colleagues nova,iris,forge,aegis\n"
                             "raw: " +
                                 said + "\n" + handing + "\n---\nshown: " + said + "\n" + "handoff -> nova (" +
                                 TarvikOrbCopy::name("nova") + ")\nasking: Size the market for electric cargo bikes\n");

    // Forge speaks on a team of nova and forge. The roster adds orb in front, and removing the
    // speaker leaves "orb,nova". The word "askprobe:" picks an answer without a handoff line, so
    // raw and shown are the same.
    const auto kept = run({"-handoffprobe", "forge", "-ask", "askprobe: size it", "-team", "nova,forge"});
    EXPECT_EQ(kept.exitCode, 0) << kept.errorOutput;
    const std::string answer = chatProbeLead + "the question reached the model, and this short answer came back.";
    EXPECT_EQ(kept.output, "handoff: signed in\nhandoff: colleagues orb,nova\nraw: " + answer +
                               "\n---\nshown: " + answer + "\nhandoff -> none\n");
}

TEST_F(ChatProbeRunTest, ToolProbeShowsACallOrARunLine)
{
    signInAsTheApplicationDoes("ada@example.org");
    // The two prompts differ in the word at their head: "toolprobe:" is answered with a real tool
    // call, "toolmarker:" with text that ends in an "@run" line. Both lead to the same command,
    // reported in different ways.
    const auto called = run({"-toolprobe", "Claude Haiku 4.5", "-ask", "toolprobe: which python"});
    EXPECT_EQ(called.exitCode, 0) << called.errorOutput;
    EXPECT_EQ(called.output, "tool call: run_command\n"
                             "arguments: {\"command\":\"python3 --version\"}\n"
                             "command: python3 --version\n");

    const auto marked = run({"-toolprobe", "GPT-5.5", "-ask", "toolmarker: which python"});
    EXPECT_EQ(marked.exitCode, 0) << marked.errorOutput;
    EXPECT_EQ(marked.output, "tool call: none\nmarker: python3 --version\nsaid: " + chatProbeLead +
                                 "checking which Python is installed.\n@run python3 --version\n");
}

TEST_F(ChatProbeRunTest, RunProbeCountsEveryStreamedPiece)
{
    signInAsTheApplicationDoes("ada@example.org");
    const std::string reply = "probe reply: Replayed answer (no live model answered): twelve pieces of text, one "
                              "by one.\n";
    // These models belong to three providers with different stream formats, yet the pieces, the
    // joined text and the token counts have to come out the same. A piece dropped or merged by one
    // reader would change the 12.
    for (const std::string model : {"Claude Haiku 4.5", "GPT-5.5", "Gemini 3 Pro"}) {
        const auto result = run({"-runprobe", "runprobe: count", "-model", model});
        EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
        EXPECT_EQ(result.output, "probe: " + model + "\nprobe chunks: 12\n" + reply + "probe usage: in=40 out=12\n")
            << model;
    }
    // With no "-model" the probe uses the standing choice, whose name is printed first.
    const auto standing = run({"-runprobe", "runprobe: count"});
    EXPECT_TRUE(standing.output.starts_with("probe: Claude Opus 5\nprobe chunks: 12\n")) << standing.output;
}

TEST_F(ChatProbeRunTest, WireDumpSumsUpTheRawExchange)
{
    signInAsTheApplicationDoes("ada@example.org");
    const auto streamed = run({"-wiredump", "Claude Haiku 4.5"});
    // "-whole" asks for one answer instead of a stream, and "-wire" replaces the model name that
    // is sent. Without it the name ends in a number, which the pattern below leaves open.
    const auto whole = run({"-wiredump", "Claude Haiku 4.5", "-whole", "-wire", "claude-haiku-4-5"});
    EXPECT_EQ(streamed.exitCode, 0) << streamed.errorOutput;
    EXPECT_EQ(whole.exitCode, 0) << whole.errorOutput;
    // The stream's events on one line, the whole answer as it came.
    EXPECT_TRUE(std::regex_match(streamed.output,
                                 std::regex("wire claude-haiku-4-5-[0-9]+ HTTP 200: event: message_start data: "
                                            "\\{\"type\":\"message_start\"[^\n]* event: content_block_start [^\n]*\n")))
        << streamed.output;
    // The space before the final newline belongs to the expected text. Trimming it here would
    // break the comparison.
    EXPECT_EQ(whole.output, "wire claude-haiku-4-5 HTTP 200: "
                            "{\"id\":\"msg_replay_whole\",\"type\":\"message\",\"role\":\"assistant\",\"model\":"
                            "\"replay\",\"content\":[{\"type\":\"text\",\"text\":\"This is a replayed answer from the "
                            "local server, not a live model.\"}],\"stop_reason\":\"end_turn\",\"stop_sequence\":null,"
                            "\"usage\":{\"input_tokens\":24,\"output_tokens\":16}} \n");
}

TEST_F(ChatProbeRunTest, MissionInAPrivateFolderIsVerified)
{
    // The mission runs the script it writes, and commands are run inside the boundary. Where that
    // can't be put up the test is skipped, not failed.
    if (!TarvikMacHere::boundaryAvailable())
        GTEST_SKIP() << "the boundary for commands cannot be put up on this machine, so hello.py cannot run";
    signInAsTheApplicationDoes("ada@example.org");
    const auto result = run({"-mission", "Write hello.py that prints a greeting, then run it"});
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errorOutput;
    const std::string first = result.output.substr(0, result.output.find('\n'));
    // The folder is printed on the first line, and the path is what remains after its label. The
    // test needs it to look at the work once the application has ended.
    const std::filesystem::path folder = first.substr(std::string_view("folder: ").size());
    EXPECT_TRUE(std::regex_match(first, std::regex("folder: .*/tarvik-mission-[0-9a-f]{8}"))) << first;
    // A missing file gives an empty optional, which is unequal to the text, so it fails the check
    // instead of throwing.
    EXPECT_EQ(readFileIfPresent(folder / "hello.py"), "print(\"Hello from a replayed mission\")\n")
        << "the folder is kept with the work in it";
    EXPECT_NE(result.output.find("toolCalled(name: \"run_script\""), std::string::npos) << result.output;
    // The newline at the front ties the match to the start of a line, so the same words inside a
    // longer line would not count.
    EXPECT_NE(result.output.find("\nmission: completed\noutcome: verified\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("touched: hello.py\n"), std::string::npos) << result.output;
    // The three lines are searched for as one block, so both passes have to follow directly on the
    // line about the other agent.
    EXPECT_NE(result.output.find("verified by a different agent: true\n"
                                 "  [PASS] The file the person asked for exists\n"
                                 "  [PASS] Running it produces the output asked for\n"),
              std::string::npos)
        << result.output;
}

// The probes against a backend whose provider is the test's own.
class ChatProbeProviderTest : public DiagnosticRunTest {};

TEST_F(ChatProbeProviderTest, AnAskThatNeverEndsFailsAfterItsWaits)
{
    std::promise<void> release;
    // A shared future can be copied into the handler and waited on by several requests at once.
    // One set_value() then lets them all go.
    auto released = release.get_future().share();
    provider.handle("/v1/messages", [released](const LoopbackRequest&) {
        // The wait has a limit, so the handler returns by itself after 60 seconds even if the test
        // never reaches the release.
        released.wait_for(std::chrono::seconds(60));
        return LoopbackReply{.status = 500};
    });
    signInAsTheApplicationDoes("ada@example.org");
    // Cuts the number of waits to 2 so that the test need not sit through the full time. The
    // message is fixed text and speaks of ten minutes all the same.
    environment["TARVIK_ASKPROBE_WAITS"] = "2";
    const auto result = run({"-askprobe", "two and two", "-model", "Claude Haiku 4.5"});
    // Comes after run(), so the provider is silent for as long as the application waits, and
    // before the checks, so held requests can finish before the fixture is torn down.
    release.set_value();
    EXPECT_EQ(result.exitCode, 1) << result.errorOutput;
    EXPECT_EQ(result.output, "ask failed: no reply within ten minutes\n");
}

TEST_F(ChatProbeProviderTest, AMissionWhoseWorkerFailsEndsWithStatusOne)
{
    if (!TarvikMacHere::boundaryAvailable())
        GTEST_SKIP() << "the boundary for commands cannot be put up on this machine";
    // Every request to the provider fails, so the worker never gets a usable reply.
    provider.handle("/v1/messages", [](const LoopbackRequest&) { return LoopbackReply{.status = 500}; });
    signInAsTheApplicationDoes("ada@example.org");
    const auto result = run({"-mission", "Write hello.py that prints a greeting"});
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // The folder line is printed before the work begins, so it is there even when the mission
    // fails. How the failure is worded is left open: the test asks just for status 1 and for no
    // verified outcome.
    EXPECT_TRUE(result.output.starts_with("folder: ")) << result.output;
    EXPECT_EQ(result.output.find("outcome: verified"), std::string::npos) << result.output;
}

} // namespace tarvik::testing
