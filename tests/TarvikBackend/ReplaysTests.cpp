#include "TarvikBackend/Replays.hpp"
#include "TarvikKit/Model/AnthropicStream.hpp"
#include "TarvikKit/Model/GeminiStream.hpp"
#include "TarvikKit/Model/OpenAIResponsesStream.hpp"
#include "TarvikKit/Model/OpenAIStream.hpp"
#include "TarvikKit/Model/StreamedAnswer.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Every shipped recording is read by the application's own decoder of its wire shape to a whole
// answer: a broken one would show a person a failure instead of what it demonstrates.
TEST(Replays, EveryShippedRecordingReadsAsAWholeAnswerInItsShape)
{
    const TarvikAnthropicStream anthropic;
    const TarvikOpenAIStream chatCompletions;
    const TarvikOpenAIResponsesStream responses;
    const TarvikGeminiStream gemini;
    const std::pair<std::string, const TarvikStreamDecoder*> shelves[] = {{"anthropic", &anthropic},
                                                                          {"chat-completions", &chatCompletions},
                                                                          {"responses", &responses},
                                                                          {"gemini", &gemini}};
    // The keyword recordings that call a tool, and the command each asks to run.
    const std::map<std::string, std::string> commands{
        {"listing", "ls -la"}, {"cleanup", "rm -f build.log"}, {"toolprobe", "python3 --version"}};
    // The keyword recordings that call another tool: the tool and its arguments.
    const std::map<std::string, std::pair<std::string, std::string>> otherCalls{
        {"iphone", {"web_search", R"j({"query":"newest Apple handset and its price (a replayed search)"})j"}},
        {"million", {"web_search", R"j({"query":"Anthropic Claude ratecard (a replayed search)"})j"}},
    };
    const fs::path folder = fs::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays";
    for (const auto& [shelf, decoder] : shelves) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder / shelf)) {
            if (entry.path().extension() != ".sse")
                continue;
            const std::string name = entry.path().stem().string();
            names.insert(name);
            SCOPED_TRACE(shelf + "/" + name);
            TarvikStreamedAnswer answer(*decoder);
            answer.accept(tarvik::readFileIfPresent(entry.path()).value_or(""));
            const TarvikModelReply reply = answer.assembler().reply();
            EXPECT_NO_THROW(answer.assembler().finish());
            // A recording that only calls a tool says it is a replay in the call.
            const std::string said = reply.text.empty() && !reply.toolCalls.empty() ? reply.toolCalls[0].argumentsJSON
                                                                                    : reply.text;
            EXPECT_NE(tarvik::text::lowercased(said).find("replay"), std::string::npos) << said;
            if (const auto call = otherCalls.find(name); call != otherCalls.end()) {
                ASSERT_EQ(reply.toolCalls.size(), 1u);
                EXPECT_EQ(reply.toolCalls[0].tool, call->second.first);
                EXPECT_EQ(tarvik::json::parse(reply.toolCalls[0].argumentsJSON),
                          tarvik::json::parse(call->second.second));
            } else if (const auto command = commands.find(name); command != commands.end()) {
                ASSERT_EQ(reply.toolCalls.size(), 1u);
                EXPECT_EQ(reply.toolCalls[0].tool, "run_command");
                EXPECT_EQ(tarvik::json::parse(reply.toolCalls[0].argumentsJSON).at("command"), command->second);
            } else {
                EXPECT_TRUE(reply.toolCalls.empty());
            }
        }
        for (const char* keyword : {"default", "rich", "chart", "long", "listing", "cleanup", "askprobe",
                                    "dispatcher-routeprobe", "handoffprobe", "toolprobe", "toolmarker", "runprobe"})
            EXPECT_TRUE(names.contains(keyword)) << shelf << " has no " << keyword;
    }
}

} // namespace

namespace {

// The application's own tasks are answered by their briefed recordings, step by step, and an
// ordinary chat never is, whatever its words.
TEST(Replays, BriefedRecordingsAnswerOnlyTheTaskWhoseInstructionsTheyName)
{
    const auto replays = tarvik::backend::Replays::load(fs::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays");
    const auto shape = tarvik::backend::WireShape::anthropicMessages;
    const struct {
        const char* name;
        std::string instructions;
        std::string lastUserText;
        std::string recording;
    } streams[] = {
        {"skill intake", "You write skill definitions. You answer with JSON and nothing else.", "plan it", "skill"},
        {"agent drafting", "You write agent definitions. You answer with JSON and nothing else.", "x", "agent"},
        {"an ordinary chat naming the task", "You are Atlas. You write skill definitions for people.", "plan", "plan"},
        {"an ordinary chat", "You are Atlas.", "hello", "default"},
    };
    for (const auto& example : streams)
        EXPECT_EQ(replays.streamFor(shape, example.lastUserText, example.instructions).name, example.recording)
            << example.name;

    const std::string worker = "You are Worker, engineer on this team in Tarvik.\nYour job: make a greeting";
    const struct {
        std::string instructions;
        std::size_t answersSoFar;
        std::string holds;
    } wholes[] = {
        {worker, 0, "\"create_file\""},
        {worker, 1, "\"run_script\""},
        {worker, 2, "ran it with python3"},
        {worker, 7, "ran it with python3"},
        {"You are Verifier, reviewer on this team in Tarvik.", 0, "\"read_file\""},
        {"You are Verifier, reviewer on this team in Tarvik.", 1, "exists: PASS\\nruns: PASS"},
        {"You are Atlas.", 1, "replayed answer from the local server"},
    };
    for (const auto& example : wholes) {
        const std::string& answer = replays.wholeAnswerFor(shape, example.instructions, example.answersSoFar);
        EXPECT_NE(answer.find(example.holds), std::string::npos) << example.answersSoFar << ": " << answer;
        EXPECT_NO_THROW(tarvik::json::parse(answer));
        // A mission asks for its answers streamed: the same steps come as streams.
        if (example.instructions.find("Atlas") != std::string::npos)
            continue;
        std::string streamed;
        for (const std::string& event : replays.streamFor(shape, "", example.instructions, example.answersSoFar).events)
            streamed += event;
        EXPECT_NE(streamed.find(example.holds), std::string::npos) << example.answersSoFar << ": " << streamed;
    }
}

} // namespace

namespace {

// A test's own recordings, keyed by words too common to ship, answer beside the shipped ones and
// are chosen among them by name, as the shipped ones are among themselves.
TEST(Replays, MoreKeyedRecordingsJoinTheShippedOnes)
{
    const fs::path shipped = fs::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays";
    const fs::path more = fs::temp_directory_path() / ("tarvik-more-replays-" + std::to_string(::getpid()));
    fs::create_directories(more / "anthropic");
    fs::copy_file(shipped / "anthropic" / "rich.sse", more / "anthropic" / "delete.sse",
                  fs::copy_options::overwrite_existing);
    const auto replays = tarvik::backend::Replays::load(shipped, {more});
    fs::remove_all(more);
    const auto shape = tarvik::backend::WireShape::anthropicMessages;
    const std::pair<std::string, std::string> cases[] = {
        {"Delete the build folder", "delete"}, {"delete the long list", "delete"}, {"a long list", "long"}};
    for (const auto& [text, recording] : cases)
        EXPECT_EQ(replays.streamFor(shape, text, "You are Atlas.").name, recording) << text;
    EXPECT_EQ(replays.streamFor(tarvik::backend::WireShape::geminiContents, "Delete it", "You are Atlas.").name,
              "default")
        << "a shape without the test's recordings keeps the shipped ones";
}

// A builder's request asks for "the envelope" whatever it builds; the app a brief names is
// answered by the recording that asks for that word too, in every shape, and any other brief by
// the one recorded app.
TEST(Replays, AKeywordOfSeveralWordsNeedsEachAndComesBeforeItsFirstWordAlone)
{
    const fs::path shipped = fs::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays";
    const auto replays = tarvik::backend::Replays::load(shipped);
    const std::pair<std::string, std::string> cases[] = {
        {"Brief:\n\nmake me a habit tracker app\n\nReturn the envelope JSON only.", "envelope+habit"},
        {"Here is the app as it stands: {\"name\": \"Habit Tracker\"} Change it so that: add streaks. Return the "
         "whole envelope, not a patch.",
         "envelope+habit"},
        {"Brief:\n\na booking app for my salon\n\nReturn the envelope JSON only.", "envelope"},
        {"Brief:\n\na broken habit tracker\n\nReturn the envelope JSON only.", "broken"},
        {"Brief:\n\nmake me a habitual app\n\nReturn the envelope JSON only.", "envelope"},
        {"which habit should I keep?", "default"},
    };
    for (const auto shape : {tarvik::backend::WireShape::anthropicMessages, tarvik::backend::WireShape::chatCompletions,
                             tarvik::backend::WireShape::openAIResponses, tarvik::backend::WireShape::geminiContents})
        for (const auto& [text, recording] : cases)
            EXPECT_EQ(replays.streamFor(shape, text, "You build apps.").name, recording) << text;
}

} // namespace

namespace {

// The dispatcher's question is answered by the routed recording whose keyword is a word of the
// person's message it quotes, never by a word of the roster around it; else by the plain one.
TEST(Replays, TheDispatcherAnswersFromTheRecordingTheQuotedMessageNames)
{
    const auto replays = tarvik::backend::Replays::load(fs::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays");
    const auto shape = tarvik::backend::WireShape::anthropicMessages;
    const std::string opening(tarvik::backend::dispatcherOpening);
    const auto question = [&](const std::string& message, const std::string& roster) {
        return opening + " Decide who answers.\n\nTheir message:\n\"\"\"\n" + message + "\n\"\"\"\n\nOn the team:\n" +
               roster;
    };
    const struct {
        std::string lastUserText;
        std::string recording;
    } cases[] = {
        {question("Plan me a day of meals, no Dairy", "orb: Ambrel"), "dairy"},
        {question("Plan me a day of meals", "custom.scenario: good at dairy-free meals"), "dispatcher"},
        {question("nondairy meals", "orb: Ambrel"), "dispatcher"},
        {"A message about dairy that is not the dispatcher's", "dairy"},
    };
    for (const auto& example : cases)
        EXPECT_EQ(replays.streamFor(shape, example.lastUserText, "You route work.").name, example.recording)
            << example.lastUserText;
    std::string decision;
    for (const std::string& event : replays.streamFor(shape, question("no dairy", "")).events)
        decision += event;
    EXPECT_NE(decision.find(R"(\"agent\": \"custom.scenario\")"), std::string::npos) << decision;
}

// The dispatcher's question gets a decision of its own only for a keyword of the person's message
// it quotes, never for the agents and examples around it.
TEST(Replays, TheDispatchersDecisionIsKeyedByThePersonsMessageOnly)
{
    const auto replays = tarvik::backend::Replays::load(fs::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays");
    const std::string opening(tarvik::backend::dispatcherOpening);
    const auto question = [&](const std::string& message, const std::string& after) {
        return opening + " Decide.\n\nTheir message:\n\"\"\"\n" + message + "\n\"\"\"\n\nOn the team:\n" + after;
    };
    const std::pair<std::string, std::string> cases[] = {
        {question("RouteProbe: who should write the tests", "forge"), "routeprobe"},
        {question("who should write the tests", "forge, routeprobe"), "dispatcher"},
        {question("make a plan", "forge"), "dispatcher"},
        {opening + " routeprobe, unquoted", "dispatcher"},
    };
    for (const auto& [text, recording] : cases)
        EXPECT_EQ(replays.streamFor(tarvik::backend::WireShape::anthropicMessages, text, "You route work.").name,
                  recording)
            << text;
}

} // namespace
