/*
 * Tests the conversation with a language model and the tools built on it, from the request that is
 * sent to the result read from the streamed reply. The first fixture points the providers at a
 * loopback server, so tests script the stream and then inspect bodies, retries and errors. The
 * second signs in to a local backend that answers from recordings, and passes a reply on to the
 * drive planner to see that the planned steps fit the app they were made for. Both replace
 * addresses and keys before an agent is used.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/ProviderEvents.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/PartialEnvelope.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Toolbox/KieError.hpp"
#include "TarvikUI/Drive/DrivePlan.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <variant>

// Kept in a namespace of their own, since test files are compiled together.
namespace conversationTests {

using tarvik::testing::LoopbackServer;
using tarvik::testing::ScopedEnvironment;
using Json = tarvik::json::Value;
using namespace std::chrono_literals;

using tarvik::testing::anthropicText;
using tarvik::testing::anthropicThinking;
using tarvik::testing::dataLine;

// The events of an Anthropic answer streaming `text` in pieces of `size` bytes.
std::vector<std::string> textEvents(const std::string& text, std::size_t size)
{
    // Cuts by bytes without regard to meaning, so small sizes split fences and escapes between
    // events. Twelve bytes at size 5 give pieces of 5, 5 and 2; an empty text gives no events.
    std::vector<std::string> events;
    for (std::size_t at = 0; at < text.size(); at += size)
        events.push_back(anthropicText(text.substr(at, size)));
    return events;
}

// How a call ended: its reply, or the description of what it threw.
std::string outcome(const std::function<std::string()>& call)
{
    // The prefix keeps a reply apart from an error with the same words, and one kind of error from
    // the other. Exceptions of other types pass through and fail the test.
    try {
        return "reply: " + call();
    } catch (const TarvikAgentError& error) {
        return "error: " + error.errorDescription();
    } catch (const TarvikKieError& error) {
        return "kie: " + error.errorDescription();
    }
}

// Every provider pointed at one loopback server, a key stored for each, nobody signed in, and the
// waits between attempts recorded instead of waited.
class Conversation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The memory store has to be in place before the key is set, so that the key lands there.
        TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
        TarvikKeychain::set("key-kie", "kie.api");
        // Replaces the placeholder agent only now, when the store is ready and the address
        // overrides, being members, already apply.
        agent = TarvikAppBuilderAgent("sk-ant", std::make_shared<tarvik::http::CurlHttpClient>());
        // The hook captures the fixture, which is sound because the agent is a member of it and
        // does not outlive it.
        agent.pause = [this](std::chrono::milliseconds wait, std::stop_token) { waits.push_back(wait); };
    }
    // Installs an empty store, so keys set by one test are not there for the next.
    void TearDown() override { TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>()); }

    // Call it only after a request was made, since it takes the last one received.
    Json lastBody() const { return tarvik::json::parse(server.requests().back().body); }

    // Answers the requests to `path` in turn with `replies`, the last one again after they run out.
    void replyInTurn(const std::string& path, std::vector<LoopbackServer::Reply> replies)
    {
        // The handler outlives this call, so the counter is shared with it, and it is atomic so
        // that requests may be answered on another thread. `fetch_add` returns the old count: with
        // three replies, four requests get numbers 0, 1, 2 and 2. The list must not be empty.
        auto next = std::make_shared<std::atomic<std::size_t>>(0);
        server.handle(path, [replies, next](const LoopbackServer::Received&) {
            return replies[std::min(next->fetch_add(1), replies.size() - 1)];
        });
    }

    tarvik::testing::TarvikHome home;
    LoopbackServer server;
    // The addresses come from `server`, which therefore has to be declared first.
    ScopedEnvironment anthropic{"TARVIK_ANTHROPIC_API", server.url("")};
    ScopedEnvironment kie{"TARVIK_KIE_API", server.url("/kie")};
    TarvikAppBuilderAgent agent{"", nullptr};
    // Filled by the pause hook with one entry for each wait, so its length is the number of
    // repeated attempts.
    std::vector<std::chrono::milliseconds> waits;
};

TEST_F(Conversation, ProducingADocumentStreamsItsBodyAndReadsTheFencedReply)
{
    // Title and body are treated differently: the title loses its outer spaces and line break,
    // while the body keeps its final line break and must get its quotes and backslash back
    // unescaped.
    const Json answer = {{"thought", "A guide for week one."},
                         {"title", "  Volunteer guide \n"},
                         {"body", "# Welcome\n\nBring \"boots\" \\ and a smile.\n"}};
    std::vector<std::string> events{anthropicThinking("Reading"), anthropicThinking(" the brief.")};
    // Seven-byte pieces make the fence and the JSON arrive in fragments, and the text before the
    // fence must not end up in the result.
    for (auto& event : textEvents("Here it is:\n```json\n" + tarvik::json::dump(answer) + "\n```", 7))
        events.push_back(std::move(event));
    server.replyChunked("/v1/messages", events, {.contentType = "text/event-stream"});

    std::vector<std::string> bodies;
    std::vector<std::string> thoughts;
    // Both callbacks receive the whole text so far and not just the new piece, so a view can
    // simply replace what it shows.
    const auto result = agent.produceTool(
        TarvikTool::docs, "A guide for new volunteers", std::nullopt,
        [&](const std::string& text) { thoughts.push_back(text); },
        [&](const std::string& text) { bodies.push_back(text); });

    EXPECT_EQ(result, (TarvikAppBuilderAgent::ToolProduceResult{"A guide for week one.", "Volunteer guide",
                                                                answer.at("body").get<std::string>(), "md"}));
    EXPECT_EQ(thoughts, (std::vector<std::string>{"Reading", "Reading the brief."}));
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ(bodies.back(), result.body);
    // Each body must begin with the one before it. A half-received escape shown too early would
    // have to be taken back later and break this.
    for (std::size_t index = 1; index < bodies.size(); ++index)
        EXPECT_TRUE(bodies[index].starts_with(bodies[index - 1])) << bodies[index - 1] << " then " << bodies[index];
    // Without a selection the tool producer asks Sonnet at a high effort, with the tool's contract.
    const Json sent = lastBody();
    // The checks that follow pin the request itself, since the instruction and the JSON shape it
    // asks for are what the reader of the reply depends on.
    EXPECT_EQ(sent.at("model"), "claude-sonnet-5");
    EXPECT_EQ(sent.at("output_config").at("effort"), "high");
    EXPECT_EQ(sent.at("messages"), Json::array({{{"role", "user"}, {"content", "A guide for new volunteers"}}}));
    EXPECT_EQ(sent.at("system").at(0).at("text"),
              "You are Tarvik's " + TarvikL10n::s("tool.docs") +
                  " tool.\nYou write polished documents. Return markdown with clear H1/H2 structure.\n\n"
                  "Return ONLY JSON (no markdown fence):\n{\n"
                  "  \"thought\": \"one sentence on how you read the brief\",\n"
                  "  \"title\": \"short file title\",\n"
                  "  \"body\": \"the full deliverable\"\n}\n\n"
                  "The `body` is what the user saves. Make it complete and usable.");
}

// Walks through the fallbacks for each part. Without a usable body the whole reply becomes the
// body; without a title the brief's first line that is not blank is used, or the tool's name if
// that line is very short or very long. Without a thought the streamed thinking stands in, and the
// extension follows the tool.
TEST_F(Conversation, RepliesThatAreNotTheAskedJsonStillMakeADeliverable)
{
    const std::string docs = TarvikL10n::s("tool.docs");
    const std::string twoLines = "\n\nA first line of 22 ch\nthen more";
    // Sixty characters are too many for a title, so the music case falls back to the tool's name,
    // as the two-letter brief does.
    const std::string sixty(60, 'w');
    const struct {
        const char* name;
        TarvikTool tool;
        std::string brief;
        std::string reply;
        // A result is written without its "reply: " prefix, which the comparison adds; an error is
        // written in full.
        std::string expected; // thought | title | body | extension, or the error
    } cases[] = {
        {"plain markdown", TarvikTool::docs, twoLines, "# Notes\n\nPlain.",
         "Mulling | A first line of 22 ch | "
         "# Notes\n\nPlain. | md"},
        {"a blank body", TarvikTool::research, "ab", R"({"body": " \n ", "title": "T"})",
         "Mulling | " + TarvikL10n::s("tool.research") + R"( | {"body": " \n ", "title": "T"} | md)"},
        {"no thought of its own", TarvikTool::music, sixty, R"({"body": "A calm loop", "title": ""})",
         "Mulling | " + TarvikL10n::s("tool.music") + " | A calm loop | mp3"},
        {"an empty thought kept", TarvikTool::image, "A fox at dawn", R"({"thought": "", "body": "Fox"})",
         " | A fox at dawn | Fox | png"},
        {"animation", TarvikTool::animation, "Sea", R"({"body": "Waves roll"})",
         "Mulling | " + TarvikL10n::s("tool.animation") + " | Waves roll | mp4"},
        {"object3d", TarvikTool::object3d, "A teapot", R"({"body": "A teapot", "title": "Pot"})",
         "Mulling | Pot | A teapot | mp4"},
        {"nothing at all", TarvikTool::docs, "x", "```\n```", "error: " + TarvikL10n::s("agent.error.unreadable")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case streams some thinking first, which is where "Mulling" comes from when the
        // reply has no thought of its own.
        std::vector<std::string> events{anthropicThinking("Mulling")};
        for (auto& event : textEvents(c.reply, 5))
            events.push_back(std::move(event));
        server.replyChunked("/v1/messages", events, {.contentType = "text/event-stream"});
        // Empty callbacks are passed here, so the producer has to work for a caller who does not
        // follow the stream.
        const std::string got = outcome([&] {
            const auto result = agent.produceTool(c.tool, c.brief, std::nullopt, {}, {});
            return result.thought + " | " + result.title + " | " + result.body + " | " + result.fileExtension;
        });
        EXPECT_EQ(got, c.expected.starts_with("error") ? c.expected : "reply: " + c.expected);
    }
    // The expectations above look up the same localised names as the code, so one name is compared
    // with fixed text to show that the lookup gives real words.
    EXPECT_EQ(docs, "Docs");
}

TEST_F(Conversation, PhotosGoWithThePersonsLastTurnAndTheDefaultModelThinksAtMediumEffort)
{
    server.reply("/v1/messages", {.body = anthropicText("Sure."), .contentType = "text/event-stream"});
    // The assistant's turn in the middle lets the test tell the person's first turn from the last.
    const std::vector<TarvikAppBuilderAgent::Turn> turns{
        {"user", "Look"}, {"assistant", "At what?"}, {"user", "These"}};
    EXPECT_EQ(agent.converse(turns, "Be brief.", {"\xff\xd8one", "two"}, std::nullopt), "Sure.");
    const Json sent = lastBody();
    EXPECT_EQ(sent.at("model"), "claude-opus-5");
    EXPECT_EQ(sent.at("output_config").at("effort"), "medium");
    EXPECT_EQ(sent.at("system").at(0).at("text"), "Be brief.");
    // Builds the expected block for one photo: base64 data, labelled as JPEG.
    const auto image = [](const std::string& data) {
        return Json{{"type", "image"}, {"source", {{"type", "base64"}, {"media_type", "image/jpeg"}, {"data", data}}}};
    };
    // Earlier turns keep plain text as content. Only the last one becomes a list, with the photos
    // in their given order ahead of the text.
    EXPECT_EQ(
        sent.at("messages"),
        Json::array(
            {{{"role", "user"}, {"content", "Look"}},
             {{"role", "assistant"}, {"content", "At what?"}},
             {{"role", "user"},
              {"content", Json::array({image("/9hvbmU="), image("dHdv"), {{"type", "text"}, {"text", "These"}}})}}}));

    // Without a turn of the person's, the photos are not sent.
    agent.converse({{"assistant", "Hello"}}, "S", {"one"}, std::nullopt);
    EXPECT_EQ(lastBody().at("messages"), Json::array({{{"role", "assistant"}, {"content", "Hello"}}}));
}

// The pauses are part of the contract: three attempts at most, with one second before the second
// and three before the third. Errors that a repeat cannot cure must surface at once.
TEST_F(Conversation, PassingFailuresAreTriedAgainAfterOneThenThreeSeconds)
{
    const LoopbackServer::Reply overloaded{.status = 529, .body = R"({"error": {"message": "busy"}})"};
    const LoopbackServer::Reply fine{.body = anthropicText("Done."), .contentType = "text/event-stream"};
    const LoopbackServer::Reply refused{.status = 401, .body = "{}"};
    // This service reports failure in the stream, as a code inside an event, so the client has to
    // read the event to learn whether another attempt is worthwhile.
    const LoopbackServer::Reply kieBusy{.body = dataLine({{"code", 503}, {"msg", "busy"}}),
                                        .contentType = "text/event-stream"};
    const LoopbackServer::Reply kieWrong{.body = dataLine({{"code", 400}, {"msg", "bad input"}}),
                                         .contentType = "text/event-stream"};
    const LoopbackServer::Reply kieFine{.body = dataLine({{"type", "response.output_text.delta"}, {"delta", "Ok."}}),
                                        .contentType = "text/event-stream"};
    // Given explicitly because a conversation without a request goes to Anthropic, as the first
    // three cases do.
    const TarvikAgentRequest codex{"Codex", TarvikAgentProvider::kieResponses, "gpt-5.3-codex",
                                   "high",  TarvikAgentThinking::none(),       {}};
    // A single reply is repeated by the server, which is how one entry stands for three overloads.
    // The refused key and the rejected request are followed by a good reply, so an unwanted second
    // attempt would show up as an answer.
    const struct {
        const char* name;
        std::string path;
        std::vector<LoopbackServer::Reply> replies;
        std::optional<TarvikAgentRequest> request;
        std::string expected;
        std::vector<std::chrono::milliseconds> waits;
    } cases[] = {
        {"two overloads, then an answer",
         "/v1/messages",
         {overloaded, overloaded, fine},
         {},
         "reply: Done.",
         {1000ms, 3000ms}},
        {"three overloads",
         "/v1/messages",
         {overloaded},
         {},
         "error: " + TarvikAgentError::overloaded().errorDescription(),
         {1000ms, 3000ms}},
        {"a refused key",
         "/v1/messages",
         {refused, fine},
         {},
         "error: " + TarvikAgentError::unauthorised("Anthropic").errorDescription(),
         {}},
        {"a busy generation service", "/kie/codex/v1/responses", {kieBusy, kieFine}, codex, "reply: Ok.", {1000ms}},
        {"a request the generation service rejects",
         "/kie/codex/v1/responses",
         {kieWrong, kieFine},
         codex,
         "kie: " + TarvikKieError::rejected(400, "bad input").errorDescription(),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The agent is shared by all cases, so the recorded waits of the previous one have to go
        // first.
        waits.clear();
        // Registers a handler with a new counter, so each case starts at its own first reply.
        replyInTurn(c.path, c.replies);
        EXPECT_EQ(outcome([&] { return agent.converse({{"user", "Hi"}}, "S", {}, c.request); }), c.expected);
        EXPECT_EQ(waits, c.waits);
    }
}

TEST_F(Conversation, AProviderWithoutAKeyIsRefusedBeforeAnyRequestWhenNotSignedIn)
{
    // Only this entry is removed. The other service's key stays stored, and the error must name
    // Anthropic rather than switch to that service.
    TarvikKeychain::set(std::nullopt, "agent.anthropic");
    EXPECT_EQ(outcome([&] {
                  return agent.converse({{"user", "Hi"}}, "S", {}, std::nullopt);
              }),
              "error: " + TarvikAgentError::missingProviderKey("Anthropic").errorDescription());
    EXPECT_EQ(outcome([&] { return agent.produceTool(TarvikTool::docs, "Hi there", std::nullopt, {}, {}).body; }),
              "error: " + TarvikAgentError::missingProviderKey("Anthropic").errorDescription());
    // Checked after both calls, so neither the conversation nor the tool got as far as the
    // network.
    EXPECT_TRUE(server.requests().empty());
}

// Signed in without any key of the person's own, the conversation and the tools go through the real
// local backend's build function, which answers from the shipped recordings.
class ConversationReplays : public tarvik::testing::HostedClientFixture {
protected:
    // The recordings are chosen before the base class sets up, because its backend is configured
    // from that option; the session is stored after it.
    void SetUp() override
    {
        configureBackend = shippedRecordings();
        HostedClientFixture::SetUp();
        storeSession("ada@example.org");
    }
    // A provider's own address that must never be reached on this road.
    ScopedEnvironment anthropicDirect{"TARVIK_ANTHROPIC_API", "https://192.0.2.1"};
};

TEST_F(ConversationReplays, TheRecordedWalkFitsTheRecordedAppAndTheRecordedToolReplyReads)
{
    const TarvikAppBuilderAgent agent(std::string(), session);
    // The document comes from a recorded reply as well, so this test shows that two recordings,
    // the app and its walk, agree with each other.
    const Json envelope = tarvik::json::parse(
        agent.converse({{"user", "A salon.\n\nReturn the envelope JSON only."}}, "SYS", {}, std::nullopt));
    const auto surface = TarvikDriveSurface::of(tarvik::json::decode<TarvikAppDocument>(envelope.at("document")));

    // Request, instruction and reading all use the same surface. A recorded step that names
    // something the app lacks would land in `refused`.
    const std::string walk = agent.converse({{"user", TarvikDrivePlanner::requestFor(surface)}},
                                            TarvikDrivePlanner::instructionFor(surface), {}, std::nullopt);
    const TarvikDrivePlan plan = TarvikDrivePlanner::read(walk, surface);
    EXPECT_TRUE(plan.refused.empty());
    // It types a name and confirms the booking, which adds a row holding that name.
    ASSERT_EQ(plan.steps.size(), 6u);
    // Steps count from 0, so these are the last three of six: type the name, review, then confirm.
    EXPECT_EQ(plan.steps[3].move, TarvikDriveMove(TarvikDriveMove::Type{"Pepper", "chosenPet"}));
    EXPECT_EQ(plan.steps[4].move, TarvikDriveMove(TarvikDriveMove::TapButton{"Review booking"}));
    EXPECT_EQ(plan.steps[5].move, TarvikDriveMove(TarvikDriveMove::TapButton{"Confirm booking"}));

    // Sends one brief by three provider routes, the default for building and two others, and
    // expects the same document from each.
    for (const TarvikAgentRequest& route :
         {TarvikAppBuilderAgent::defaultRequest(TarvikMode::build),
          TarvikAgentRequest{"Grok", TarvikAgentProvider::xai, "grok-4-6", "high", TarvikAgentThinking::none(), {}},
          TarvikAgentRequest{"Flash",
                             TarvikAgentProvider::kieGemini,
                             "gemini-3-8-flash",
                             std::nullopt,
                             TarvikAgentThinking::none(),
                             {}}}) {
        SCOPED_TRACE(route.modelID);
        // Keeps only the latest streamed body, which has to equal the finished one, so nothing
        // changes when the stream ends.
        std::string streamed;
        const auto result = agent.produceTool(TarvikTool::docs, "An onboarding guide for new volunteers", route, {},
                                              [&](const std::string& body) { streamed = body; });
        EXPECT_EQ(result.title, "Volunteer onboarding guide");
        EXPECT_TRUE(result.body.starts_with("# Welcome aboard\n")) << result.body;
        EXPECT_EQ(streamed, result.body);
        // The word is part of the recorded thought and shows that the answer came from a
        // recording.
        EXPECT_NE(result.thought.find("Replayed"), std::string::npos);
    }
}

// Each app a person meets offline, recorded or built in, gets a recorded walk that touches only
// what it has, and types into it where it has a field.
TEST_F(ConversationReplays, EachShippedAppIsWalkedWithinWhatItHas)
{
    const TarvikAppBuilderAgent agent(std::string(), session);
    // Asks for an app with the brief placed inside a longer message, so the backend has to find
    // the matching recording from that text. It then returns the decoded document.
    const auto built = [&](const std::string& brief) {
        return tarvik::json::decode<TarvikAppDocument>(
            tarvik::json::parse(agent.converse({{"user", "Brief:\n\n" + brief + "\n\nReturn the envelope JSON only."}},
                                               "SYS", {}, std::nullopt))
                .at("document"));
    };
    // Two apps come from recordings and two are built into the program. No value for `typedInto`
    // means that the app has no field, so its walk must not type at all.
    const struct {
        const char* name;
        TarvikAppDocument document;
        std::optional<std::string> typedInto;
    } cases[] = {
        {"the recorded salon", built("A salon."), "chosenPet"},
        {"the recorded habit tracker", built("make me a habit tracker app"), "draftTitle"},
        {"the example salon", TarvikAppExample::groomingSalon(), std::nullopt},
        {"the example habit tracker", TarvikAppExample::habitTracker(), "draftTitle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The surface is worked out from the document itself, so the walk is judged by what this
        // app really contains.
        const auto surface = TarvikDriveSurface::of(c.document);
        const TarvikDrivePlan plan = TarvikDrivePlanner::read(
            agent.converse({{"user", TarvikDrivePlanner::requestFor(surface)}},
                           TarvikDrivePlanner::instructionFor(surface), {}, std::nullopt),
            surface);
        EXPECT_TRUE(plan.refused.empty()) << tarvik::text::joined(plan.refused, ", ");
        EXPECT_GE(plan.steps.size(), 4u);
        // Finds the first typing move; the end iterator means the walk has none.
        const auto typed = std::find_if(plan.steps.begin(), plan.steps.end(), [](const TarvikDriveStep& step) {
            return std::holds_alternative<TarvikDriveMove::Type>(step.move.kind());
        });
        if (c.typedInto) {
            // Has to stop the test on failure, because the next line dereferences the iterator.
            ASSERT_NE(typed, plan.steps.end());
            EXPECT_EQ(std::get<TarvikDriveMove::Type>(typed->move.kind()).into, *c.typedInto);
        } else {
            EXPECT_EQ(typed, plan.steps.end()) << "an app without a field is not typed into";
        }
    }
}

} // namespace conversationTests
