/*
 * Runs the app-building agent against the local backend and checks how many calls a build makes,
 * what conversation each call carries and what is kept from the replies. Requests pass from the
 * agent through RecordingSession and the curl client to the backend, which answers from recordings
 * or forwards to a loopback provider. Each fixture sets the backend options before the base SetUp,
 * then signs in and swaps the agent's wait for one that only notes the seconds. Sent requests and
 * waits pile up over a test, so tests that build more than once clear them in between. The last
 * two tests call the message and merge functions directly.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/DocumentCheck.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace builder_loop_tests {

using tarvik::testing::LoopbackReply;
using tarvik::testing::LoopbackRequest;
using tarvik::testing::LoopbackServer;
using tarvik::testing::TempFolder;
using Json = tarvik::json::Value;

// The tests only read here. BuildLoop copies the folder before adding recordings of its own, so
// the source tree stays as it was.
const std::filesystem::path shippedReplays = std::filesystem::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays";

// Binary mode keeps the line endings as they are, which matters because one test searches this
// text for byte offsets and cuts a stream there. A file that cannot be opened gives an empty
// string, not an error.
std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The real client, keeping every request it sends; with `cutAfter`, every answer that streams
// breaks off after that many bytes of its body, as a connection reset in the middle would.
class RecordingSession final : public tarvik::http::Client {
public:
    tarvik::http::Response stream(const tarvik::http::Request& request, const tarvik::http::BodyHandler& handler,
                                  std::stop_token stop) override
    {
        // Kept before the transfer starts, so a call that breaks off or throws is counted like one
        // that succeeds.
        sent.push_back(request);
        if (!cutAfter)
            return m_client.stream(request, handler, std::move(stop));
        // Local to the call, so every repeat is cut at the same offset again. The lambda may hold
        // it by reference because it is used only while the stream call below runs.
        std::size_t delivered = 0;
        tarvik::http::BodyHandler cutting = handler;
        cutting.onChunk = [&](std::string_view chunk) {
            // Never wraps below zero: at most `room` bytes are counted per chunk and the throw
            // comes as soon as the limit is met. With a cut after 100 and chunks of 60 and 70
            // bytes, the first has room for 100 and passes whole, the second has room for 40,
            // passes 40 and throws.
            const std::size_t room = *cutAfter - delivered;
            handler.onChunk(chunk.substr(0, room));
            delivered += std::min(room, chunk.size());
            // The handler already has the bytes up to the limit when this is thrown, which is what
            // lets a test ask what the agent does with them. A body shorter than the limit ends
            // normally. The cut-stream test looks for this message in the agent's own error.
            if (delivered == *cutAfter)
                throw tarvik::http::Error(tarvik::http::Error::Kind::other, "Connection reset by peer");
        };
        return m_client.stream(request, cutting, std::move(stop));
    }

    // The conversations the build function was sent, each checked to ask for no events of its own.
    std::vector<Json> conversations() const
    {
        // One entry per request, in the order sent. The checks are EXPECT and not ASSERT because a
        // fatal assertion returns without a value and so cannot be used in a function that returns
        // one.
        std::vector<Json> found;
        for (const auto& request : sent) {
            const Json envelope = tarvik::json::parse(request.body);
            EXPECT_EQ(envelope.at("stream"), false) << "the provider body asks to stream, not the envelope";
            EXPECT_TRUE(request.url.ends_with("/functions/v1/build")) << request.url;
            found.push_back(envelope.at("body").at("messages"));
        }
        return found;
    }

    // Grows until a test clears it; the counts in the tests are read from here.
    std::vector<tarvik::http::Request> sent;
    // Counts bytes of the body, event framing included, not characters of the model's text. Left
    // empty, answers pass through whole.
    std::optional<std::size_t> cutAfter;

private:
    tarvik::http::CurlHttpClient m_client;
};

// A reply in the Anthropic event shape, its text in small pieces, ending for `stopReason`.
std::string anthropicRecording(const std::string& text, const std::string& stopReason)
{
    // The blank line at the end is what closes an event in a server-sent event stream; without it
    // the next event would run into this one.
    const auto event = [](const std::string& name, const Json& data) {
        return "event: " + name + "\ndata: " + tarvik::json::dump(data) + "\n\n";
    };
    std::string recording = event("message_start",
                                  {{"type", "message_start"}, {"message", {{"usage", {{"input_tokens", 40}}}}}});
    recording += event(
        "content_block_start",
        {{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}});
    // Pieces of 40 bytes, so the JSON inside is split at arbitrary places and has to be joined
    // again by the receiver. A text of 90 bytes gives pieces of 40, 40 and 10, and an empty text
    // gives none.
    for (std::size_t at = 0; at < text.size(); at += 40)
        recording += event("content_block_delta", {{"type", "content_block_delta"},
                                                   {"index", 0},
                                                   {"delta", {{"type", "text_delta"}, {"text", text.substr(at, 40)}}}});
    // The stop reason travels here, after the text. It is what sets a reply that ended by itself
    // (`end_turn`) apart from one that ran out of room (`max_tokens`).
    recording += event(
        "message_delta",
        {{"type", "message_delta"}, {"delta", {{"stop_reason", stopReason}}}, {"usage", {{"output_tokens", 90}}}});
    return recording + event("message_stop", {{"type", "message_stop"}});
}

// Signed in, with no provider key of the person's own: every turn goes through the real local
// backend's build function, answered from recordings.
class BuildLoop : public tarvik::testing::HostedClientFixture {
protected:
    void SetUp() override
    {
        // Recursive, because the recordings lie in a subfolder for the provider and a plain copy
        // would leave subfolders out.
        std::filesystem::copy(shippedReplays, recordings.path(), std::filesystem::copy_options::recursive);
        // Recordings of this test's own, each picked by a word of its brief or of a retry's text.
        recordings.write(
            "anthropic/cut.sse",
            anthropicRecording(R"({"thought": "Replayed: a habit tracker", "document": {"name": "Hab)", "max_tokens"));
        // The first half of a split answer: files and no document. The recording `again` below is
        // the other half, a document and no files, so a complete result can only come from joining
        // the two.
        const Json filesOnly = {{"thought", "Replayed: the project of a habit tracker, its document to follow."},
                                {"files", Json::array({{{"path", "Sources/App/App.swift"},
                                                        {"contents", "import SwiftUI\n\n@main\nstruct App {}\n"}}})}};
        recordings.write("anthropic/bare.sse", anthropicRecording(tarvik::json::dump(filesOnly), "end_turn"));
        const Json documentOnly = {{"thought", "Replayed: the document of the habit tracker alone."},
                                   {"document", tarvik::json::encode(TarvikAppExample::habitTracker())}};
        recordings.write("anthropic/again.sse", anthropicRecording(tarvik::json::dump(documentOnly), "end_turn"));
        // Assigned before the base SetUp is called, so the options are in place when it runs. The
        // recordings above are written earlier still.
        configureBackend = [this](tarvik::backend::BackendOptions& options) {
            options.replayFolder = recordings.path();
            options.replayPace = std::chrono::milliseconds(0);
        };
        HostedClientFixture::SetUp();
        storeSession("ada@example.org");
        // Notes the seconds asked for and returns at once, so the tests can check pauses of 1 and
        // 3 seconds without spending them.
        agent.wait = [this](std::chrono::duration<double> duration, std::stop_token) {
            waits.push_back(duration.count());
        };
    }

    TempFolder recordings;
    // Declared before the agent because members are initialised in order and the agent's
    // initialiser uses this pointer. It is shared so that the test can read what the agent sent
    // and set where to cut.
    std::shared_ptr<RecordingSession> recording = std::make_shared<RecordingSession>();
    TarvikAppBuilderAgent agent{std::string(), recording};
    std::vector<double> waits;
};

TEST_F(BuildLoop, AHabitTrackerBuildsInOneTurnAndABrokenOneIsMendedInAFollowUp)
{
    // The token count is static and outlives a single agent, so it is emptied first; otherwise the
    // check for output tokens below could pass on what an earlier test left.
    TarvikAppBuilderAgent::setLastTokens({});
    const TarvikAgentBuildResult clean = agent.build("a grooming salon", std::nullopt, {}, TarvikMode::build,
                                                     TarvikPlatform::ios, std::nullopt, {}, {});
    ASSERT_EQ(recording->conversations().size(), 1u);
    ASSERT_TRUE(clean.document);
    EXPECT_EQ(clean.document->name, "Pampered Paws");
    EXPECT_TRUE(clean.recorded) << "the backend said the answer was recorded";
    ASSERT_TRUE(clean.document->sources) << "the project travels with the document";
    EXPECT_EQ(clean.document->sources->at(0).path, "Sources/App/App.swift");
    EXPECT_GT(TarvikAppBuilderAgent::lastTokens().output, 0);

    // From here on `conversations()` shows the second build only.
    recording->sent.clear();
    const TarvikAgentBuildResult mended = agent.build("a broken habit tracker", std::nullopt, {}, TarvikMode::build,
                                                      TarvikPlatform::ios, std::nullopt, {}, {});
    const auto conversations = recording->conversations();
    ASSERT_EQ(conversations.size(), 2u);
    const Json& followUp = conversations[1];
    ASSERT_EQ(followUp.size(), 3u) << "the first turn, its answer, and what to fix";
    EXPECT_EQ(followUp[1].at("role"), "assistant");
    // The follow-up has to name each fault found in the first document, since this text is what
    // tells the model what to mend.
    const std::string asked = followUp[2].at("content").get<std::string>();
    for (const char* fault : {"confirm · Back", "specials", "loyaltyPoints"})
        EXPECT_NE(asked.find(fault), std::string::npos) << fault << " is not named in:\n" << asked;
    ASSERT_TRUE(mended.document);
    EXPECT_EQ(*mended.document, *clean.document) << "the follow-up brought the whole app back";
    // Only broken problems must be gone; a suspicious one, such as an unreachable screen, would
    // not fail this.
    for (const auto& problem : TarvikDocumentCheck::run(*mended.document))
        EXPECT_NE(problem.severity, TarvikDocumentProblem::Severity::broken) << problem.where_;
    // Nothing was cleared from the waits, so this covers both builds: asking for a mend is not a
    // retry after a failure and comes without a pause.
    EXPECT_TRUE(waits.empty());
}

TEST_F(BuildLoop, ACancelledBuildOrOneWithNoWayToAModelSendsNothing)
{
    // The stop is requested before the build begins, so the build has to notice it before its
    // first call.
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_THROW(agent.build("a habit tracker", std::nullopt, cancelled.get_token()), TarvikBuildCancelled);

    // Takes away the session that SetUp stored. With that gone and no key of the person's own
    // there is no route to a model.
    TarvikKeychain::set(std::nullopt, "supabase.access");
    // Caught by hand and not with EXPECT_THROW, because the error's value is compared too, with
    // the provider it names.
    try {
        agent.build("a habit tracker", std::nullopt, {});
        FAIL() << "not signed in and without a key of Anthropic's, nothing can answer";
    } catch (const TarvikAgentError& error) {
        EXPECT_EQ(error, TarvikAgentError::missingProviderKey("Anthropic"));
    }
    // Holds for both halves of the test, as the list was not cleared between them.
    EXPECT_TRUE(recording->sent.empty());
}

// After checks failed, a model the person chose is asked again with less effort; one chosen
// without an effort keeps none, and the default request keeps its own.
TEST_F(BuildLoop, AfterFailedChecksAChosenModelIsAskedWithLowEffort)
{
    const struct {
        std::optional<TarvikAgentRequest> selection;
        // Where the effort sits differs by provider: a plain string under `reasoning_effort` for
        // xAI, an object under `output_config` for the default request.
        const char* effortKey;
        // One entry per call, so comparing the whole list also pins the number of calls at two:
        // the first request and the follow-up after the checks.
        std::vector<Json> efforts;
    } cases[] = {
        {TarvikAgentRequest{"Grok", TarvikAgentProvider::xai, "grok-4-6", "high", TarvikAgentThinking::none(), {}},
         "reasoning_effort",
         {"high", "low"}},
        {TarvikAgentRequest{
             "Grok", TarvikAgentProvider::xai, "grok-4-6", std::nullopt, TarvikAgentThinking::none(), {}},
         "reasoning_effort",
         {nullptr, nullptr}},
        {std::nullopt, "output_config", {{{"effort", "high"}}, {{"effort", "high"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effortKey);
        recording->sent.clear();
        const TarvikAgentBuildResult result = agent.build("a broken habit tracker", std::nullopt, {}, TarvikMode::build,
                                                          TarvikPlatform::ios, c.selection, {}, {});
        EXPECT_TRUE(result.document);
        std::vector<Json> efforts;
        for (const auto& request : recording->sent) {
            const Json body = tarvik::json::parse(request.body).at("body");
            // A request without the key counts as null. That is how the case without a chosen
            // effort shows that none was slipped in, in the first call or in the follow-up.
            efforts.push_back(body.contains(c.effortKey) ? body.at(c.effortKey) : Json(nullptr));
        }
        EXPECT_EQ(efforts, c.efforts);
    }
}

TEST_F(BuildLoop, ACutOffReplyIsAskedForOnceSmallerThenEndsTheBuild)
{
    // The retry's text speaks of a reply that was cut off, so it holds the word `cut` as the brief
    // does and gets the same recording. Both replies therefore end early, and the second ends the
    // build.
    try {
        agent.build("a cut habit tracker", std::nullopt, {}, TarvikMode::build, TarvikPlatform::ios, std::nullopt, {},
                    {});
        FAIL() << "a second cut-off reply ends the build";
    } catch (const TarvikAgentError& error) {
        EXPECT_EQ(error, TarvikAgentError::truncated());
    }
    const auto conversations = recording->conversations();
    ASSERT_EQ(conversations.size(), 2u);
    // A single message: the broken reply is not sent back as an assistant turn, which sets this
    // apart from mending a faulty document, where the conversation has three.
    ASSERT_EQ(conversations[1].size(), 1u) << "a fresh conversation, not a follow-up";
    EXPECT_NE(conversations[1][0].at("content").get<std::string>().find("cut off at the output limit"),
              std::string::npos);
}

TEST_F(BuildLoop, FilesWithoutADocumentAreFollowedByTheDocumentAloneAndKeepTheirProject)
{
    const TarvikAgentBuildResult result = agent.build("a bare habit tracker", std::nullopt, {}, TarvikMode::build,
                                                      TarvikPlatform::ios, std::nullopt, {}, {});
    const auto conversations = recording->conversations();
    ASSERT_EQ(conversations.size(), 2u);
    // Again a fresh conversation of one message, not one that carries the first reply along.
    ASSERT_EQ(conversations[1].size(), 1u);
    EXPECT_NE(conversations[1][0].at("content").get<std::string>().find("returned `files` but no `document`"),
              std::string::npos);
    ASSERT_TRUE(result.document);
    EXPECT_EQ(result.document->name, TarvikAppExample::habitTracker().name);
    // The second reply holds no files, so this one can only have come from the first.
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].path, "Sources/App/App.swift");
    // The same project has to stand in both places, in the result and in the document's sources.
    // An absent `sources` would compare unequal.
    EXPECT_EQ(result.document->sources, result.files);
    // The later reply's thought wins over the earlier one. Only the start is compared, so text may
    // follow it.
    EXPECT_TRUE(result.thought.starts_with("Replayed: the document of the habit tracker alone.")) << result.thought;
}

// The connection breaks in the middle of every answer: the call is made three times, after 1 and
// 3 seconds, and then what the stream had delivered is used when it holds the app.
TEST_F(BuildLoop, AStreamCutInTheMiddleIsRepeatedThenRescuedFromWhatArrived)
{
    // The offsets are searched in the file and then used on the body the client receives, so the
    // test relies on the backend replaying these bytes unchanged.
    const std::string shipped = fileText(shippedReplays / "anthropic" / "envelope.sse");
    // The first offset is the end of the event that mentions ContentView.swift: the search stops
    // at the blank line after it and the 2 steps over its two line breaks, so that event still
    // arrives whole. The second lies 40 bytes past the start of the replayed thought.
    const struct {
        std::size_t cutAfter;
        bool rescued;
    } cases[] = {
        // Inside the second file: the document and the first file are whole.
        {shipped.find("\n\n", shipped.find("ContentView.swift")) + 2, true},
        // Inside the thought: nothing worth keeping yet.
        {shipped.find("Replayed answer") + 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cutAfter);
        // Calls and waits of the case before would otherwise add to the three calls and two waits
        // expected below.
        recording->sent.clear();
        waits.clear();
        recording->cutAfter = c.cutAfter;
        try {
            const TarvikAgentBuildResult result = agent.build("a grooming salon", std::nullopt, {}, TarvikMode::build,
                                                              TarvikPlatform::ios, std::nullopt, {}, {});
            // Returning a result is right only for the rescued case, and throwing only for the
            // other. Both ways lead on to the shared checks after the catch.
            EXPECT_TRUE(c.rescued);
            ASSERT_TRUE(result.document);
            EXPECT_EQ(result.document->name, "Pampered Paws");
            ASSERT_EQ(result.files.size(), 1u) << "only the file that closed";
            EXPECT_EQ(result.document->sources, result.files);
        } catch (const TarvikAgentError& error) {
            EXPECT_FALSE(c.rescued) << error.what();
            // When nothing can be rescued, the error keeps the network kind and the words of the
            // underlying failure.
            EXPECT_EQ(error.kind(), TarvikAgentError::Kind::network);
            EXPECT_NE(std::string(error.what()).find("Connection reset by peer"), std::string::npos) << error.what();
        }
        // The same in both cases: what had arrived is used only after the third call, not in place
        // of a repeat.
        EXPECT_EQ(recording->conversations().size(), 3u);
        EXPECT_EQ(waits, (std::vector<double>{1, 3}));
    }
}

// The build function passes on what the provider says; a provider that is busy for a while is
// asked again after 1 and then 3 seconds, and a third refusal ends the build.
class BuildLoopRetries : public tarvik::testing::HostedClientFixture {
protected:
    void SetUp() override
    {
        // Points the backend's model calls at the loopback server, so the backend's build function
        // still runs and only the provider behind it is replaced.
        configureBackend = [this](tarvik::backend::BackendOptions& options) { forwardModelsTo(provider, options); };
        HostedClientFixture::SetUp();
        storeSession("ada@example.org");
        agent.wait = [this](std::chrono::duration<double> duration, std::stop_token) {
            waits.push_back(duration.count());
        };
    }

    LoopbackServer provider;
    // A plain client is enough here, since calls are counted at the provider and not at the
    // agent's end.
    TarvikAppBuilderAgent agent{std::string(), std::make_shared<tarvik::http::CurlHttpClient>()};
    std::vector<double> waits;
};

TEST_F(BuildLoopRetries, TransientRefusalsAreRepeatedAfterOneAndThreeSeconds)
{
    const std::string envelope = fileText(shippedReplays / "anthropic" / "envelope.sse");
    // With 2 busy answers the third call gets the envelope and the build succeeds; with 3 every
    // call is refused.
    const struct {
        int busyAnswers;
        bool built;
    } cases[] = {{2, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.busyAnswers);
        waits.clear();
        // Shared with the handler, which the server keeps after this pass of the loop has ended.
        // Each case starts a new count at zero.
        auto answered = std::make_shared<int>(0);
        provider.handle("/v1/messages", [answered, busy = c.busyAnswers, &envelope](const LoopbackRequest&) {
            // Compares first and then counts. With `busy` at 2 the calls see 0, 1 and 2: two
            // refusals, then the envelope, and the count stands at 3.
            if ((*answered)++ < busy)
                return LoopbackReply{.status = 503,
                                     .body = R"({"type":"error","error":{"type":"api_error","message":"busy"}})",
                                     .contentType = "application/json"};
            return LoopbackReply{.body = envelope, .contentType = "text/event-stream"};
        });
        try {
            const TarvikAgentBuildResult result = agent.build("a habit tracker", std::nullopt, {}, TarvikMode::build,
                                                              TarvikPlatform::ios, std::nullopt, {}, {});
            EXPECT_TRUE(c.built);
            EXPECT_TRUE(result.document);
        } catch (const TarvikAgentError& error) {
            EXPECT_FALSE(c.built) << error.what();
            EXPECT_EQ(error.kind(), TarvikAgentError::Kind::api);
            EXPECT_NE(std::string(error.what()).find("HTTP 503"), std::string::npos) << error.what();
        }
        // Three calls whether the build succeeded or not; a fourth attempt after the last refusal
        // would show here.
        EXPECT_EQ(*answered, 3);
        EXPECT_EQ(waits, (std::vector<double>{1, 3}));
    }
}

} // namespace builder_loop_tests

namespace builder_loop_tests {

TEST(BuildLoopMessages, PhotosGoFirstLabelledByTheirBytesThenTheTurnsText)
{
    // The first three open with the signature bytes of PNG, JPEG and GIF. The fourth matches none
    // of them and is expected to be labelled as JPEG, the fallback.
    const std::vector<std::string> photos = {"\x89PNG\r\n", "\xFF\xD8\xFF\xE0", "GIF89a", "BM6"};
    const Json message = TarvikAppBuilderAgent::userMessage("a shop", std::nullopt, TarvikMode::build, photos);
    const Json& content = message.at("content");
    ASSERT_EQ(content.size(), 5u);
    const char* types[] = {"image/png", "image/jpeg", "image/gif", "image/jpeg"};
    for (std::size_t index = 0; index < photos.size(); ++index) {
        EXPECT_EQ(content[index].at("source").at("media_type"), types[index]);
        EXPECT_EQ(content[index].at("source").at("data"), tarvik::base64Encode(photos[index]));
    }
    // The text comes after the four photos, at index 4, and its last sentence about them follows
    // the usual closing instruction.
    EXPECT_TRUE(content[4].at("text").get<std::string>().ends_with(
        "Return the envelope JSON only.\n\nPrefer what is visible in the photo(s) over inventing structure."));
    // Without photos the content is a plain string and not an array of parts, so code that reads
    // it has to handle both shapes.
    EXPECT_TRUE(
        TarvikAppBuilderAgent::userMessage("a shop", std::nullopt, TarvikMode::build, {}).at("content").is_string());
}

TEST(BuildLoopMessages, MergingCarriesTheProjectDocumentAndNarrationOfAnEarlierReply)
{
    // Used as the earlier reply's files and also, in another result, only as sources of its
    // document, to show that the two are carried over differently.
    const TarvikSourceFile entry{"Sources/App/App.swift", "import SwiftUI\n"};
    TarvikAppDocument withSources = TarvikAppExample::habitTracker();
    withSources.sources = std::vector<TarvikSourceFile>{entry};

    TarvikAgentBuildResult filesOnly;
    filesOnly.files = {entry};
    filesOnly.narration = {TarvikNarrationBeat{"Writing the project.", std::nullopt}};
    TarvikAgentBuildResult documentOnly;
    documentOnly.document = TarvikAppExample::habitTracker();
    documentOnly.thought = "new";

    // With no earlier reply the newer one comes back unchanged.
    EXPECT_EQ(TarvikAppBuilderAgent::merged(documentOnly, std::nullopt), documentOnly);
    // The newer reply is the first argument. What it lacks, files and narration, is taken from the
    // earlier one, and the files also become its document's sources; its own thought stays.
    const TarvikAgentBuildResult carried = TarvikAppBuilderAgent::merged(documentOnly, filesOnly);
    EXPECT_EQ(carried.files, filesOnly.files);
    EXPECT_EQ(carried.document->sources, filesOnly.files);
    EXPECT_EQ(carried.narration, filesOnly.narration);
    EXPECT_EQ(carried.thought, "new");

    // A project kept only in the earlier document's sources passes on no files.
    TarvikAgentBuildResult sourcesOnly;
    sourcesOnly.document = withSources;
    // An empty newer reply takes over the earlier document, sources and all.
    const TarvikAgentBuildResult fromSources = TarvikAppBuilderAgent::merged(TarvikAgentBuildResult{}, sourcesOnly);
    EXPECT_TRUE(fromSources.files.empty());
    EXPECT_EQ(fromSources.document, withSources);
}

} // namespace builder_loop_tests
