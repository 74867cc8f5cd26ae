/*
 * Drives the Kie.ai client over real HTTP against a loopback server, and checks its reply-reading
 * helpers and the choice of service address. The fixture points TARVIK_KIE_API at the server,
 * keeps the key in an in-memory keychain, and gives each client a page fetcher and a sleep of its
 * own. That sleep advances a manual clock, so polling deadlines pass without real waiting. A test
 * lays out replies first, calls the client, then compares the result or thrown error with what the
 * server, the sleeps and the fetcher recorded. The keychain store is static state shared by the
 * tests, so it is replaced both before and after each one.
 */
#include "Support/ErrorOf.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Toolbox/KieClient.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"
#include "TarvikServices/Toolbox/KieError.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kieClientTests {

using Json = tarvik::json::Value;
using Kind = TarvikKieTask::Kind;
using tarvik::testing::errorOf;
using tarvik::testing::LoopbackServer;

// Takes a status because failing replies need a JSON body too: the client carries the body text
// into the http errors it throws.
LoopbackServer::Reply kieReply(const Json& body, int status = 200)
{
    return {.status = status, .body = tarvik::json::dump(body), .contentType = "application/json"};
}

// The service on loopback, a key stored, the client's sleeps moving a clock of the test's own, and
// result files fetched from pages the test lays out.
class KieClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is swapped before the key is set, so that the key goes into this test's store.
        TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
        TarvikKieConfig::setAPIKey("kie-key");
    }
    // Leaves an empty store behind, so a later test cannot find this one's key.
    void TearDown() override { TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>()); }

    // Each call builds a new client, but all of them share the fixture's clock, sleeps and fetched
    // list, so records add up across calls within one test. The lambdas capture `this`, so a
    // client must not outlive the fixture.
    TarvikKieClient client()
    {
        return TarvikKieClient(
            std::make_shared<tarvik::http::CurlHttpClient>(),
            [this](const TarvikPageFetch::Request& request, std::stop_token) -> TarvikPageFetch::Result {
                // Recorded before the lookup, so an address with no page laid out shows up too.
                fetched.push_back(request.url);
                // The client asks for one byte more than it accepts. A result that is too long
                // then arrives with maxResultBytes + 1 bytes and can be told apart from one that
                // exactly fills the limit.
                EXPECT_EQ(request.byteLimit, TarvikKieClient::maxResultBytes + 1);
                const auto page = pages.find(request.url);
                // An address the test did not lay out is refused here instead of reaching the
                // network.
                if (page == pages.end())
                    return TarvikPageFetch::Refusal{TarvikPageFetch::Refusal::Kind::failed};
                return page->second;
            },
            [this](double seconds, std::stop_token stop) {
                // Checked before anything is recorded, so a cancelled sleep leaves no entry and
                // does not move the clock.
                if (stop.stop_requested())
                    throw tarvik::http::Error(tarvik::http::Error::Kind::cancelled, "stopped");
                sleeps.push_back(seconds);
                // Moving the clock is what brings a deadline closer: twelve sleeps of 2.5 s use up
                // a 30 s wait. The cast is needed because fractional seconds do not convert
                // implicitly to whole nanoseconds.
                clock->advance(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
            },
            clock);
    }

    // Answers successive requests with successive replies and then repeats the last one: with
    // three replies the indexes run 0, 1, 2, 2, 2. A single reply that says "still working" is
    // therefore enough to poll up to a deadline. The list must hold at least one reply, as the
    // last index is size() - 1.
    void replyInTurn(const std::string& path, std::vector<LoopbackServer::Reply> replies)
    {
        // Shared ownership keeps the count alive after this function returns and common to copies
        // of the handler; it is atomic so that handlers may run on another thread than the test.
        auto next = std::make_shared<std::atomic<std::size_t>>(0);
        server.handle(path, [replies, next](const LoopbackServer::Received&) {
            return replies[std::min(next->fetch_add(1), replies.size() - 1)];
        });
    }

    LoopbackServer server;
    // Must be declared after `server`, whose address it reads while being constructed. Members are
    // destroyed in reverse order, so this override ends before the server does.
    tarvik::testing::ScopedEnvironment base{"TARVIK_KIE_API", server.url("")};
    std::shared_ptr<tarvik::ManualMonotonicClock> clock = std::make_shared<tarvik::ManualMonotonicClock>();
    std::vector<double> sleeps;
    // Keyed by the full address, which must match the fetched link exactly.
    std::map<std::string, TarvikPageFetch::Page> pages;
    std::vector<std::string> fetched;
};

TEST_F(KieClientTest, CreationRepliesNameTheJobOrFail)
{
    struct Case {
        LoopbackServer::Reply reply;
        // A string is the job id expected from a successful creation, an error is the failure
        // expected instead.
        std::variant<std::string, TarvikKieError> expected;
    };
    // An empty taskId is not passed over in favour of `id`; it fails with the raw body as the
    // reason. A taskId of the wrong type, such as the number 7 below, does give way to `id`.
    const std::string noID = R"({"data":{"taskId":"","id":"other"}})";
    const std::vector<Case> cases{
        {kieReply({{"code", 200}, {"data", {{"taskId", "t1"}, {"id", "other"}}}}), "t1"},
        {kieReply({{"data", {{"id", "only-id"}}}}), "only-id"},
        {kieReply({{"taskId", "top"}}), "top"},
        {kieReply({{"data", {{"taskId", 7}, {"id", "by-id"}}}}), "by-id"},
        {{.body = noID, .contentType = "application/json"}, TarvikKieError::noTask(noID)},
        {kieReply({{"code", 401}, {"msg", "bad key"}}), TarvikKieError::rejected(401, "bad key")},
        {kieReply({{"msg", "no"}}, 503), TarvikKieError::http(503, R"({"msg":"no"})")},
        {kieReply(Json::array({1})), TarvikKieError::decoding()},
    };
    for (const auto& entry : cases) {
        server.reply("/api/v1/jobs/createTask", entry.reply);
        if (const auto* id = std::get_if<std::string>(&entry.expected)) {
            const auto task = client().createTask(TarvikTool::image, {{"prompt", "a cat"}});
            EXPECT_EQ(task.id, *id) << entry.reply.body;
            EXPECT_EQ(task.model, "gpt-image-2-text-to-image");
            EXPECT_EQ(task.kind, Kind::job);
            // The reply text is kept byte for byte, not written out again from the parsed value.
            EXPECT_EQ(task.rawJSON, entry.reply.body);
        } else {
            EXPECT_EQ(errorOf<TarvikKieError>([&] { client().createTask(TarvikTool::image, Json::object()); }),
                      std::get<TarvikKieError>(entry.expected))
                << entry.reply.body;
        }
    }
    // The first request belongs to the first case, which succeeds and so sent the "a cat" prompt;
    // the failing cases send an empty input.
    const auto sent = server.requests().front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("authorization"), "Bearer kie-key");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    // Compared as parsed JSON, so the order of keys and the spacing in the body do not matter.
    EXPECT_EQ(tarvik::json::parse(sent.body),
              (Json{{"model", "gpt-image-2-text-to-image"}, {"input", {{"prompt", "a cat"}}}}));
    // A reply that is no JSON at all fails as the reader does, not as a missing job.
    server.reply("/api/v1/jobs/createTask", {.body = "<html>"});
    EXPECT_THROW(client().createTask(TarvikTool::image, Json::object()), tarvik::json::DecodeError);
}

TEST_F(KieClientTest, WithoutAKeyNothingIsSent)
{
    TarvikKieConfig::setAPIKey(std::nullopt);
    EXPECT_FALSE(TarvikKieClient::isConfigured());
    // Covers both kinds of creation, waiting, completion and the credit check. The last entry
    // passes an explicit empty key, which ends in noKey just as a missing one does.
    const std::vector<std::function<void()>> operations{
        [&] { client().createTask(TarvikTool::image, Json::object()); },
        [&] { client().createMusicTask("calm", true); },
        [&] { client().awaitTask("t", Kind::job, 10); },
        [&] { client().completeText(TarvikTool::docs, "notes"); },
        [&] { client().accountCredits(); },
        [&] { client().accountCredits(""); },
    };
    for (const auto& operation : operations)
        EXPECT_EQ(errorOf<TarvikKieError>(operation), TarvikKieError::noKey());
    // The errors alone would not show this: the key must be checked before a connection is made.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(KieClientTest, MusicJobsGoThroughTheMusicEndpoints)
{
    // The id holds a space on purpose, so that the later query shows whether it gets escaped.
    server.reply("/api/v1/generate", kieReply({{"code", 200}, {"data", {{"taskId", "m 1"}}}}));
    server.reply("/api/v1/generate/record-info", kieReply({{"code", 200}, {"data", {{"status", "PENDING"}}}}));

    const auto task = client().createMusicTask("calm piano", true);
    EXPECT_EQ(task.model, "V5");
    EXPECT_EQ(task.kind, Kind::music);
    // The detail is the whole reply, with its `code` and `data` wrapper still around it.
    EXPECT_EQ(client().taskDetail(task.id, task.kind), (Json{{"code", 200}, {"data", {{"status", "PENDING"}}}}));

    const auto requests = server.requests();
    // ASSERT rather than EXPECT, because the lines below index into the list.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(tarvik::json::parse(requests[0].body), (Json{{"prompt", "calm piano"},
                                                           {"customMode", false},
                                                           {"instrumental", true},
                                                           {"model", "V5"},
                                                           {"callBackUrl", TarvikKieConfig::callbackURL}}));
    EXPECT_EQ(requests[1].method, "GET");
    // The id "m 1" must travel as m%201; a bare space would break the request line.
    EXPECT_EQ(requests[1].target, "/api/v1/generate/record-info?taskId=m%201");
    EXPECT_TRUE(requests[1].body.empty());
}

TEST(KieReplies, ACodeOtherThan200IsTheServicesRefusal)
{
    // The text used when a refusal has neither `msg` nor `message`. It is looked up rather than
    // written out, so the test holds in whichever language is loaded.
    const std::string unreadable = TarvikL10n::s("kie.error.decoding");
    // An absent code passes, and so does one that is text. Numbers count by value, so 200.0 is a
    // success and 402.0 is reported as 402. When both texts are given, `msg` wins over `message`.
    const std::vector<std::pair<Json, std::optional<TarvikKieError>>> cases{
        {{{"data", 1}}, std::nullopt},
        {{{"code", 200.0}}, std::nullopt},
        {{{"code", "401"}, {"msg", "text codes are not codes"}}, std::nullopt},
        {{{"code", 401}, {"msg", "bad key"}, {"message", "second"}}, TarvikKieError::rejected(401, "bad key")},
        {{{"code", 402.0}, {"message", "no credits"}}, TarvikKieError::rejected(402, "no credits")},
        {{{"code", 500}}, TarvikKieError::rejected(500, unreadable)},
    };
    for (const auto& entry : cases) {
        const Json& object = entry.first;
        // An empty optional means the reply must pass without throwing.
        if (entry.second)
            EXPECT_EQ(errorOf<TarvikKieError>([&] { TarvikKieClient::throwIfRejected(object); }), entry.second)
                << object;
        else
            EXPECT_NO_THROW(TarvikKieClient::throwIfRejected(object)) << object;
    }
}

TEST(KieReplies, ResultLinksAreFoundInTheirPlacesAndOnlyWebLinksAreTaken)
{
    struct Case {
        Json record;
        Kind kind;
        std::vector<std::string> links;
    };
    // Of the three tracks only the first yields a link: the second has no audioUrl and the third's
    // is a file address, which is dropped.
    const Json tracks = {{"response",
                          {{"sunoData", Json::array({{{"audioUrl", "https://m/1.mp3"}},
                                                     {{"title", "no link"}},
                                                     {{"audioUrl", "file:///etc/passwd"}}})}}}};
    const std::vector<Case> cases{
        {tracks, Kind::music, {"https://m/1.mp3"}},
        // The same record read for a job walks it instead.
        {tracks, Kind::job, {"https://m/1.mp3"}},
        {{{"resultJson", R"({"resultUrls":["https://r/2.png","https://r/1.png","file:///etc/passwd"]})"},
          {"elsewhere", "https://w/0.png"}},
         Kind::job,
         {"https://r/2.png", "https://r/1.png"}},
        {{{"resultJson", R"({"nested":{"image":"http://r/3.png"}})"}}, Kind::job, {"http://r/3.png"}},
        // Text that is no JSON is left out of the walk too, as it is no link.
        {{{"resultJson", "{not json https://x/1"}, {"a", Json::array({"https://w/1", "ftp://w/2", "/relative"})}},
         Kind::job,
         {"https://w/1"}},
        {{{"state", "success"}}, Kind::job, {}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikKieClient::extractURLs(entry.record, entry.kind), entry.links) << entry.record;
}

TEST_F(KieClientTest, AWaitEndsOnTheJobsEndAndRetriesOnlyPassingTrouble)
{
    // "text_success" is a step on the way, not the end, so a state must not be taken as finished
    // just because it contains "success".
    const auto working = kieReply({{"data", {{"state", "text_success"}}}});
    // The 503, the 429 and the working state each cost one sleep of 2.5 s, and the fourth reply
    // ends the wait, hence three sleeps. The state is matched without regard to case, as COMPLETED
    // here and Failed below show.
    replyInTurn(
        "/api/v1/jobs/recordInfo",
        {kieReply(Json::object(), 503),
         {.status = 429},
         working,
         kieReply({{"data", {{"state", "COMPLETED"}, {"resultJson", R"({"resultUrls":["https://r/1.png"]})"}}}})});
    EXPECT_EQ(client().awaitTask("t", Kind::job, 300), std::vector<std::string>{"https://r/1.png"});
    EXPECT_EQ(sleeps, (std::vector<double>{2.5, 2.5, 2.5}));

    struct Case {
        std::vector<LoopbackServer::Reply> replies;
        TarvikKieError failure;
    };
    // A 401 status or a refusing code in the body ends the wait at its first reply. A job that
    // fails is reported as http 500 with its failMsg, or with its failCode when there is no
    // message. With no earlier failure to report, a passed deadline becomes http 408.
    const std::vector<Case> failures{
        // A passing failure stays the reason when the deadline passes while the job works.
        {{kieReply(Json::object(), 503), working}, TarvikKieError::http(503, "{}")},
        {{kieReply(Json::object(), 401)}, TarvikKieError::http(401, "{}")},
        {{kieReply({{"code", 422}, {"msg", "no such task"}})}, TarvikKieError::rejected(422, "no such task")},
        {{kieReply({{"data", {{"state", "Failed"}, {"failMsg", "bad prompt"}}}})},
         TarvikKieError::http(500, "bad prompt")},
        {{kieReply({{"data", {{"state", "generate_error"}, {"failCode", "E1"}}}})}, TarvikKieError::http(500, "E1")},
        {{working}, TarvikKieError::http(408, "timeout")},
    };
    for (const auto& entry : failures) {
        // Laying the replies out again starts a new count, so each case begins with its own first
        // reply.
        replyInTurn("/api/v1/jobs/recordInfo", entry.replies);
        EXPECT_EQ(errorOf<TarvikKieError>([&] { client().awaitTask("t", Kind::job, 30); }), entry.failure)
            << entry.failure.errorDescription();
    }

    // The server's list has grown through all the waits above, so only the difference from here on
    // counts.
    const auto before = server.requests().size();
    // With zero seconds allowed the deadline is checked before the first poll, so the wait times
    // out without sending anything.
    EXPECT_EQ(errorOf<TarvikKieError>([&] { client().awaitTask("t", Kind::job, 0); }),
              TarvikKieError::http(408, "timeout"));
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(KieClientTest, AStopDuringTheSleepEndsTheWait)
{
    server.reply("/api/v1/jobs/recordInfo", kieReply({{"data", {{"state", "generating"}}}}));
    std::stop_source stop;
    // Held in a variable because its sleep is replaced below; the fixture's sleep would not
    // request a stop.
    auto stopping = client();
    stopping.sleep = [&](double, std::stop_token token) {
        // The stop arrives after the first poll has found the job still generating, which is why
        // exactly one request is expected at the end.
        stop.request_stop();
        // Looks at the token handed to the sleep, not at the source, so the throw also shows that
        // awaitTask passes its own token on.
        if (token.stop_requested())
            throw tarvik::http::Error(tarvik::http::Error::Kind::cancelled, "stopped");
    };
    const auto error = errorOf<tarvik::http::Error>([&] { stopping.awaitTask("t", Kind::job, 300, stop.get_token()); });
    // Guards the dereference below, which needs an error to be present.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, tarvik::http::Error::Kind::cancelled);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(KieClientTest, CompletionReadsTheMessagesChatAndPlainShapes)
{
    // In this raw string \n stays an escape for the JSON reader to decode. The title is then
    // trimmed to "Deck title", while the body keeps its leading spaces and its newline.
    const std::string envelope = R"({"title":"  Deck title \n","body":"  # Body\n"})";
    struct Case {
        std::string reply;
        TarvikKieClient::Completion expected;
    };
    // Text parts are joined before they are parsed, so {"title":"T", and "body":"B"} only form an
    // envelope together, and the part without text is skipped. A blank title falls back to the
    // request's first line. An empty body makes the whole text the body instead. Code fences are
    // removed around an envelope but kept around text that has no braces.
    const std::vector<Case> cases{
        {tarvik::json::dump(Json{{"content", Json::array({{{"type", "text"}, {"text", "{\"title\":\"T\","}},
                                                          {{"type", "tool_use"}},
                                                          {{"type", "text"}, {"text", "\"body\":\"B\"}"}}})}}),
         {"T", "B"}},
        {tarvik::json::dump(Json{{"choices", Json::array({{{"message", {{"content", envelope}}}}})}}),
         {"Deck title", "  # Body\n"}},
        {tarvik::json::dump(Json{{"result", {{"output", "plain answer"}}}}), {"Q3 review", "plain answer"}},
        {"  just words, no JSON \n", {"Q3 review", "just words, no JSON"}},
        {R"({"title":"   ","body":"kept"})", {"Q3 review", "kept"}},
        {R"({"title":"T","body":""})", {"Q3 review", R"({"title":"T","body":""})"}},
        {"```json\n" + envelope + "\n```", {"Deck title", "  # Body\n"}},
        {"```\nno braces here\n```", {"Q3 review", "```\nno braces here\n```"}},
    };
    for (const auto& entry : cases) {
        server.reply("/claude/v1/messages", {.body = entry.reply});
        // The first line, "Q3 review", is the title expected wherever the reply offers no usable
        // one.
        EXPECT_EQ(client().completeText(TarvikTool::presentation, "Q3 review\nsecond line"), entry.expected)
            << entry.reply;
    }

    const auto sent = server.requests().front();
    EXPECT_EQ(sent.header("authorization"), "Bearer kie-key");
    const Json body = tarvik::json::parse(sent.body);
    EXPECT_EQ(body.at("model"), "claude-sonnet-4-6");
    EXPECT_EQ(body.at("stream"), false);
    EXPECT_EQ(body.at("max_tokens"), 8192);
    EXPECT_EQ(body.at("messages"), Json::array({{{"role", "user"}, {"content", "Q3 review\nsecond line"}}}));
    // Pins the whole system prompt: the opening with the tool's localized name, the tool's own
    // instruction, then the skills and JSON paragraphs. Changing the wording in the client means
    // changing it here as well.
    EXPECT_EQ(body.at("system"),
              "You are Tarvik's " + tarvik::localizedName(TarvikTool::presentation) +
                  " tool via kie.ai.\nWrite a presentation outline. Each slide is `## Slide N — Title` plus 3–6 "
                  "bullets.\n\nIf the user message includes a \"Skills to follow (MANDATORY)\" section, those "
                  "instructions are the primary job — follow them while producing this tool's deliverable.\n\n"
                  "Prefer returning JSON:\n{\"title\":\"short file title\",\"body\":\"full deliverable markdown\"}\n"
                  "If you cannot, return the full markdown body alone.");

    // An empty reply, plain white space and a content part of only white space all fail as
    // unreadable, so a caller is not given an empty deliverable.
    for (const std::string blank : {"", "  \n ", R"({"content":[{"text":" \n"}]})"}) {
        server.reply("/claude/v1/messages", {.body = blank});
        EXPECT_EQ(errorOf<TarvikKieError>([&] { client().completeText(TarvikTool::docs, "notes"); }),
                  TarvikKieError::decoding())
            << blank;
    }
}

TEST_F(KieClientTest, TheDefaultTitleIsTheRequestsFirstLineWhenItIsShortButNotTooShort)
{
    // Plain text carries no title, so every title below comes from the request or the tool's name.
    server.reply("/claude/v1/messages", {.body = "body"});
    const std::string name = tarvik::localizedName(TarvikTool::resume);
    // Four characters are too few and five are enough; 59 still fit and 60 are too many. Empty
    // lines at the start are skipped, but a line of spaces counts as the first line: it trims to
    // nothing, and the tool's name is used instead of the second line.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"abcd", name},
        {"  abcdé  \nmore", "abcdé"},
        {"\n\n" + std::string(59, 'x'), std::string(59, 'x')},
        {std::string(60, 'x'), name},
        {"", name},
        {"   \nSecond line is never read", name},
    };
    for (const auto& [request, title] : cases)
        EXPECT_EQ(client().completeText(TarvikTool::resume, request).title, title) << request;
}

TEST_F(KieClientTest, AnErrorStatusRunsTheRequestAsAJob)
{
    server.reply("/claude/v1/messages", {.status = 529, .body = "overloaded"});
    server.reply("/api/v1/jobs/createTask", kieReply({{"data", {{"taskId", "job-1"}}}}));
    // One queued answer before the finished one makes the client sleep exactly once.
    replyInTurn("/api/v1/jobs/recordInfo",
                {kieReply({{"data", {{"state", "queuing"}}}}),
                 kieReply({{"data", {{"state", "success"}, {"output", R"({"title":"Job","body":"done"})"}}}})});

    // The job's `output` is read like a direct reply, so its envelope is split into title and
    // body.
    EXPECT_EQ(client().completeText(TarvikTool::docs, "notes"), (TarvikKieClient::Completion{"Job", "done"}));
    // This route polls every 2 s, unlike awaitTask with its 2.5 s.
    EXPECT_EQ(sleeps, std::vector<double>{2});
    const auto requests = server.requests();
    // The refused message, the job's creation and two polls, in that order; the indexes below rely
    // on it.
    ASSERT_EQ(requests.size(), 4u);
    const Json job = tarvik::json::parse(requests[1].body);
    // Taken from the first request, so the comparison shows that the job carries the same system
    // text as the message it replaces.
    const std::string system = tarvik::json::parse(requests[0].body).at("system");
    EXPECT_EQ(job.at("model"), "claude-sonnet-4-6");
    // The job gets the text twice: joined into one prompt, and as separate system and user
    // messages.
    EXPECT_EQ(job.at("input"), (Json{{"prompt", system + "\n\nUser brief:\nnotes"},
                                     {"messages", Json::array({{{"role", "system"}, {"content", system}},
                                                               {{"role", "user"}, {"content", "notes"}}})}}));
}

TEST_F(KieClientTest, TheJobRouteEndsOnAnyFailingStateAndReadsOnlyCheckedWebResults)
{
    server.reply("/claude/v1/messages", {.status = 500});
    server.reply("/api/v1/jobs/createTask", kieReply({{"data", {{"taskId", "job-1"}}}}));
    // The result list is dumped to a string first, because the record carries `resultJson` as text
    // inside its own JSON.
    const auto finished = [](const std::string& link) {
        return kieReply(
            {{"data", {{"state", "success"}, {"resultJson", tarvik::json::dump(Json{{"resultUrls", {link}}})}}}});
    };
    pages["https://r/ok.md"] = {200, R"({"title":"Fetched","body":"from the file"})"};
    pages["https://r/missing.md"] = {404, "gone"};
    pages["https://r/empty.md"] = {200, ""};
    // One byte over the limit, the smallest size that must be refused.
    pages["https://r/huge.md"] = {200, std::string(TarvikKieClient::maxResultBytes + 1, 'x')};

    server.reply("/api/v1/jobs/recordInfo", finished("https://r/ok.md"));
    EXPECT_EQ(client().completeText(TarvikTool::docs, "notes"),
              (TarvikKieClient::Completion{"Fetched", "from the file"}));

    struct Case {
        LoopbackServer::Reply record;
        TarvikKieError failure;
    };
    // A failed state without a message is reported by its own name in lower case, so ERROR gives
    // "error". A page's error status is passed on with its body, while an empty page, one over the
    // limit, a file address or a finished job without a result is unreadable.
    const std::vector<Case> cases{
        // Fails at once rather than after three minutes of polling.
        {kieReply({{"data", {{"state", "job_failed"}, {"failMsg", "model down"}}}}),
         TarvikKieError::http(500, "model down")},
        {kieReply({{"data", {{"state", "ERROR"}}}}), TarvikKieError::http(500, "error")},
        {finished("https://r/missing.md"), TarvikKieError::http(404, "gone")},
        {finished("https://r/empty.md"), TarvikKieError::decoding()},
        {finished("https://r/huge.md"), TarvikKieError::decoding()},
        {finished("file:///etc/passwd"), TarvikKieError::decoding()},
        {kieReply({{"data", {{"state", "done"}}}}), TarvikKieError::decoding()},
    };
    for (const auto& entry : cases) {
        server.reply("/api/v1/jobs/recordInfo", entry.record);
        EXPECT_EQ(errorOf<TarvikKieError>([&] { client().completeText(TarvikTool::docs, "notes"); }), entry.failure)
            << entry.record.body;
    }
    // The first poll comes before any sleep, so a job that has already ended costs no waiting.
    EXPECT_TRUE(sleeps.empty());
    // Each web link is fetched once, and the file address is turned down before it reaches the
    // fetcher.
    EXPECT_EQ(fetched, (std::vector<std::string>{"https://r/ok.md", "https://r/missing.md", "https://r/empty.md",
                                                 "https://r/huge.md"}));

    // A state the client does not know counts as still working, so it polls until the deadline.
    server.reply("/api/v1/jobs/recordInfo", kieReply({{"data", {{"state", "working_on_it"}}}}));
    EXPECT_EQ(errorOf<TarvikKieError>([&] { client().completeText(TarvikTool::docs, "notes"); }),
              TarvikKieError::http(408, "timeout"));
    // 90 sleeps of 2 s make up the 180 s limit; the list was still empty before this run, so the
    // count is this run's alone.
    EXPECT_EQ(sleeps.size(), 90u);
}

TEST_F(KieClientTest, AKeyIsAcceptedOnlyWhenAnEndpointSaysYes)
{
    struct Case {
        LoopbackServer::Reply first;
        LoopbackServer::Reply second;
        std::optional<TarvikKieError> failure;
        std::size_t requests;
    };
    // The second endpoint is asked only when the first fails, and success from either accepts the
    // key. When both fail the first error is reported, except where the second answers 401, which
    // then replaces it.
    const std::vector<Case> cases{
        {{.status = 200}, {.status = 500}, std::nullopt, 1},
        {{.status = 401, .body = "first"}, {.status = 200}, std::nullopt, 2},
        {{.status = 404, .body = "first"}, {.status = 404, .body = "second"}, TarvikKieError::http(404, "first"), 2},
        {{.status = 401, .body = "first"}, {.status = 401, .body = "second"}, TarvikKieError::http(401, "second"), 2},
        {{.status = 403, .body = "first"}, {.status = 500}, TarvikKieError::http(403, "first"), 2},
        {{.status = 500, .body = "first"}, {.status = 404, .body = "second"}, TarvikKieError::http(500, "first"), 2},
    };
    for (const auto& entry : cases) {
        // A new server for each case, so its request count starts at zero; the override below
        // hides the fixture's address until the case ends.
        LoopbackServer service;
        tarvik::testing::ScopedEnvironment pointed("TARVIK_KIE_API", service.url(""));
        service.reply("/api/v1/chat/credit", entry.first);
        service.reply("/api/v1/common/account-credits", entry.second);
        if (entry.failure)
            EXPECT_EQ(errorOf<TarvikKieError>([&] { client().accountCredits("pasted"); }), entry.failure)
                << entry.first.status << " " << entry.second.status;
        else
            EXPECT_NO_THROW(client().accountCredits("pasted"));
        const auto requests = service.requests();
        ASSERT_EQ(requests.size(), entry.requests);
        // The key given to the call is used, not the stored "kie-key".
        EXPECT_EQ(requests[0].header("authorization"), "Bearer pasted");
    }
}

TEST_F(KieClientTest, TheKeyNeverTravelsInTheClear)
{
    // Plain http is accepted for the loopback address elsewhere in these tests, but not for
    // another host. A key is stored, so the failure comes from the address and not from a missing
    // key.
    tarvik::testing::ScopedEnvironment plain("TARVIK_KIE_API", "http://kie.example");
    const auto error = errorOf<tarvik::http::Error>([&] { client().accountCredits(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, tarvik::http::Error::Kind::refusedAddress);
}

// Without an address of its own the service is the local backend's stand-in wherever that backend
// answers from recordings, as from a shell so under `make run`; a provider key sends it to Kie.ai.
TEST(KieConfig, WithoutAnAddressTheServiceIsTheLocalBackendsStandInWhileItReplays)
{
    using tarvik::testing::ScopedEnvironment;
    const struct {
        std::optional<std::string> backend;
        std::optional<std::string> providerKey;
        std::optional<std::string> kie;
        std::string root;
    } cases[] = {
        {"http://127.0.0.1:5555", std::nullopt, std::nullopt, "http://127.0.0.1:5555/kie"},
        {"http://localhost:5555/", std::nullopt, std::nullopt, "http://localhost:5555/kie"},
        {"http://127.0.0.1:5555", "sk-own", std::nullopt, "https://api.kie.ai"},
        {"https://backend.example.org", std::nullopt, std::nullopt, "https://api.kie.ai"},
        {"http://127.0.0.1:5555", std::nullopt, "http://127.0.0.1:7/", "http://127.0.0.1:7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        ScopedEnvironment backend("TARVIK_BACKEND_URL", c.backend);
        ScopedEnvironment kie("TARVIK_KIE_API", c.kie);
        // Holds the overrides until the end of the round, so they are still in force when
        // baseURL() reads the environment.
        std::vector<std::unique_ptr<ScopedEnvironment>> keys;
        // All of these are overridden, not just the one under test, so that a key set on the
        // developer's own machine cannot change the outcome. Only OPENAI_API_KEY takes the case's
        // value.
        for (const char* variable : {"ANTHROPIC_API_KEY", "OPENAI_API_KEY", "GEMINI_API_KEY", "XAI_API_KEY",
                                     "MOONSHOT_API_KEY", "OPENAI_COMPATIBLE_URL"})
            keys.push_back(std::make_unique<ScopedEnvironment>(
                variable, std::string_view(variable) == "OPENAI_API_KEY" ? c.providerKey : std::nullopt));
        EXPECT_EQ(TarvikKieConfig::baseURL(), c.root);
    }
}

} // namespace kieClientTests
