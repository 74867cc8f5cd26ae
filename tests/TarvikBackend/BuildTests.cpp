/*
 * Runs the build function end to end: a client posts an envelope to a real server, which charges
 * the account's wallet, calls a model provider and relays the answer. The provider is played by a
 * local listener or by recorded replays, so each test decides what it answers and when. Tests
 * mostly start the server, sign in, build, and then compare three views: the client's answer, the
 * requests the provider saw, and the balance and ledger read back over the REST routes. Sign-in
 * has to follow the start, because builds and balance reads carry the account's access token.
 * Tests that need exact timing share state with the provider's thread under a mutex and a
 * condition variable.
 */
#include "BackendSupport/BackendFixture.hpp"
#include "TarvikBackend/Replays.hpp"

#include "RawConnection.hpp"
#include "Support/FolderEvents.hpp"
#include "Support/LoopbackServer.hpp"
#include "TarvikBackend/CreditsCommand.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikBackend/Wallets.hpp"
#include "TarvikPlatform/PskTls.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace tarvik::testing {
namespace {

// The recordings are read from the source tree, so a test run needs the sources at the path
// compiled in as TARVIK_SOURCE_DIR.
const std::filesystem::path replays = std::filesystem::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays";

// The body itself asks for a stream, apart from the envelope's own flag, so a test that wants a
// whole answer from a replay has to erase "stream" here too.
json::Value anthropicBody(const std::string& text)
{
    // The 4096 tokens are the ceiling that the thinking budget is later compared with.
    return {{"model", "claude-opus-5"},
            {"max_tokens", 4096},
            {"system", "You help."},
            {"messages", {{{"role", "user"}, {"content", text}}}},
            {"stream", true}};
}

// Adds a provider and a signed-in account to the backend fixture. A test calls
// startWithProvider(), or start() and signIn() itself when it needs other options, before build(),
// balance() or ledger().
class BuildTest : public BackendFixture {
protected:
    // Points two providers at the same loopback server, which tells them apart by path. No OpenAI
    // key is set, and the refusal test relies on that.
    void startWithProvider()
    {
        start([&](backend::BackendOptions& options) {
            options.keys.anthropic = "anthropic-test-key";
            options.endpoints.anthropic = provider.url("/v1/messages");
            // The Anthropic address is complete, while this one is only a base: the server appends
            // the model and the method to it, as the Gemini test checks.
            options.keys.gemini = "gemini-test-key";
            options.endpoints.gemini = provider.url("/v1beta");
        });
        user = signIn("ada@example.org");
    }

    // Posts an envelope as the current user. The 20 second timeout is longer than the 10 second
    // waits inside the fake providers, so a stalled relay shows up as a failed check there before
    // the client gives up.
    http::Response build(const json::Value& envelope, const http::BodyHandler& handler = {})
    {
        http::Request request{.method = "POST",
                              .url = server->url() + "/functions/v1/build",
                              .headers = {{"apikey", server->publishableKey()},
                                          {"Authorization", "Bearer " + user.access},
                                          {"content-type", "application/json"},
                                          {"accept", "text/event-stream"}},
                              .body = json::dump(envelope),
                              .timeout = std::chrono::seconds(20)};
        // Without a line or chunk handler the whole body is collected into the answer. A handler
        // with only onHead set also takes this path, and its onHead is not called.
        if (!handler.onLine && !handler.onChunk)
            return client.send(request);
        return client.stream(request, handler);
    }

    // Sets the wallet to `credits` (without top-ups), as a server's operator would.
    void setCredits(std::int64_t credits)
    {
        // This is a second connection to the database the running server uses, so the change takes
        // effect without a restart.
        backend::Store store(home / "backend" / "backend.sqlite3");
        // There is no WHERE clause, so every wallet in the database changes; this suits tests with
        // one account. With top-ups at zero, balance() then returns exactly `credits`.
        store.execute("UPDATE wallets SET credits = ?, topups = 0", {credits});
    }

    // Reads the wallet over REST with the current user's token, so swapping `user` changes whose
    // balance is returned. Spending may draw on either column, so the sum is what tests compare.
    std::int64_t balance()
    {
        const json::Value rows = json::parse(
            call("GET", "/rest/v1/wallets?select=credits,topups", {}, user.access).body);
        return rows.at(0).at("credits").get<std::int64_t>() + rows.at(0).at("topups").get<std::int64_t>();
    }

    // Returns the current user's entries, newest first, with only the three columns that tests
    // compare literally. An account that was never charged gives an empty array.
    json::Value ledger()
    {
        return json::parse(
            call("GET", "/rest/v1/credit_entries?select=delta,reason,model&order=created_at.desc", {}, user.access)
                .body);
    }

    LoopbackServer provider;
    // The account whose token build(), balance() and ledger() send. Tests replace it to act as
    // somebody else, or alter its token to be refused.
    SignedIn user;
};

TEST_F(BuildTest, ForwardsTheProviderBodyAndRelaysEventsAsTheyArrive)
{
    startWithProvider();
    auto events = provider.stream("/v1/messages", {.contentType = "text/event-stream"});
    // Queued before the build starts, so the first event is ready when the server calls the
    // provider.
    events->push("event: content_block_delta\ndata: {\"delta\":{\"text\":\"Hel\"}}\n\n");

    // The rest is sent only once the first event reached the client, so a server that held
    // events back would never see the end.
    std::vector<std::string> lines;
    // Makes the release happen once. Without it the second and third data lines would push the
    // ending again onto a finished stream.
    bool released = false;
    const auto answer = build(
        {{"model", "claude-opus-5"}, {"effort", "max"}, {"stream", true}, {"body", anthropicBody("hello")}},
        {.onHead = {}, .onChunk = {}, .onLine = [&](std::string_view line) {
             lines.emplace_back(line);
             if (!released && line.starts_with("data:")) {
                 released = true;
                 events->push("data: {\"delta\":{\"text\":\"lo\"}}\n\ndata: [DONE]\n\n");
                 events->finish();
             }
         }});
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("content-type"), "text/event-stream");
    // The account starts with 50 credits, so a build costing 4 leaves 46. The number travels in
    // the head, so the price is settled before the stream has ended.
    EXPECT_EQ(answer.header("X-Tarvik-Credits"), "46") << "a large model at the max effort costs 4 credits";
    EXPECT_FALSE(answer.header(backend::recordedHeader)) << "a provider's own answer is not marked recorded";
    // Drops the "event:" line and the blank lines between events, leaving just the payload lines
    // to compare in order.
    const std::vector<std::string> dataLines = [&] {
        std::vector<std::string> found;
        for (const auto& line : lines)
            if (line.starts_with("data:"))
                found.push_back(line);
        return found;
    }();
    EXPECT_EQ(dataLines, (std::vector<std::string>{"data: {\"delta\":{\"text\":\"Hel\"}}",
                                                   "data: {\"delta\":{\"text\":\"lo\"}}", "data: [DONE]"}));

    // What the server sent on: its own key and API version in place of the client's credentials.
    const auto sent = provider.requests().at(0);
    EXPECT_EQ(sent.header("x-api-key"), "anthropic-test-key");
    EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(sent.header("apikey"), "") << "the client's own headers stay with the server";
    EXPECT_EQ(sent.header("authorization"), "");
    const json::Value body = json::parse(sent.body);
    // Just the messages are compared, because the server adds to the rest of the body according to
    // the effort.
    EXPECT_EQ(body.at("messages"), anthropicBody("hello").at("messages"));
    // The client sent no "thinking" entry, so the lookup itself proves that the server added one.
    // Anthropic's API requires the budget to be smaller than max_tokens, here 4096.
    EXPECT_LT(body.at("thinking").at("budget_tokens").get<int>(), body.at("max_tokens").get<int>());

    EXPECT_EQ(ledger(), json::parse(R"([{"delta":-4,"reason":"build","model":"claude-opus-5"}])"));
}

// Uses a raw listener instead of the fixture's provider, whose name it hides, because the test has
// to choose where the bytes of a chunk break off.
TEST_F(BuildTest, ABurstLargerThanAReadAndAnEventSplitOverReadsReachTheClientWholeAndInOrder)
{
    // Frames data as one HTTP chunk: the length in hexadecimal, a line break, the data, a line
    // break. For example, 26 bytes are preceded by "1a".
    const auto chunked = [](const std::string& data) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", data.size());
        return size + data + "\r\n";
    };
    // Far more events at once than the relay takes in one piece, each a chunk of its own.
    std::string burst;
    std::string expected;
    for (int index = 0; index < 400; ++index) {
        // The running number makes a lost or swapped event visible. Each event is 76 to 78 bytes
        // long, so the 400 of them come to 31,090 bytes before chunk framing.
        const std::string event = "data: {\"delta\":{\"text\":\"word " + std::to_string(index) + " " +
                                  std::string(40, 'x') + "\"}}\n\n";
        burst += chunked(event);
        expected += event;
    }
    // Then one event whose chunk breaks off in its middle, the rest sent only once the client has
    // everything before the break: what arrived is relayed without waiting for the rest.
    const std::string split = "data: {\"delta\":{\"text\":\"split in two\"}}\n\n";
    const std::string splitChunk = chunked(split);
    // Two offsets for the same break. This one counts in the framed chunk, whose size line "29"
    // and its line break take 4 bytes: 4 + 30 = 34. The next one counts in what the client
    // receives, where no framing is left: 31,090 + 30 = 31,120.
    const std::size_t cut = splitChunk.find("in two");
    const std::size_t beforeRest = expected.size() + split.find("in two");
    expected += split;

    // Guards `received` and the flag below, which the client's handler and the provider's thread
    // both use.
    std::mutex mutex;
    std::condition_variable changed;
    std::string received;
    bool allBeforeTheBreakArrived = false;
    TcpListener provider("127.0.0.1", 0, [&](UniqueFd socket) {
        char buffer[4096];
        ::recv(socket.get(), buffer, sizeof buffer, 0);
        const std::string first = "HTTP/1.1 200 OK\r\ncontent-type: text/event-stream\r\nconnection: close\r\n"
                                  "transfer-encoding: chunked\r\n\r\n" +
                                  burst + splitChunk.substr(0, cut);
        ::send(socket.get(), first.data(), first.size(), MSG_NOSIGNAL);
        {
            // Holds back the rest until the client has every byte before the break. If the relay
            // waits for a complete chunk or event, this runs out after 10 seconds and leaves the
            // flag false, and the rest is sent anyway so that the build can end.
            std::unique_lock lock(mutex);
            allBeforeTheBreakArrived = changed.wait_for(lock, std::chrono::seconds(10),
                                                        [&] { return received.size() >= beforeRest; });
        }
        // The zero-length chunk ends the body, so the client sees a complete answer and not a
        // broken connection.
        const std::string rest = splitChunk.substr(cut) + "0\r\n\r\n";
        ::send(socket.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
        ::shutdown(socket.get(), SHUT_WR);
        // Reads until the server closes its side. Closing a socket with unread input can reset the
        // connection and destroy bytes still on their way.
        while (::recv(socket.get(), buffer, sizeof buffer, 0) > 0) {}
    });
    start([&](backend::BackendOptions& options) {
        options.keys.anthropic = "anthropic-test-key";
        options.endpoints.anthropic = "http://127.0.0.1:" + std::to_string(provider.port()) + "/v1/messages";
    });
    user = signIn("ada@example.org");

    const auto answer = build(
        {{"model", "claude-opus-5"}, {"effort", "max"}, {"stream", true}, {"body", anthropicBody("hello")}},
        {.onHead = {},
         .onChunk =
             [&](std::string_view piece) {
                 // Raw pieces are collected instead of lines, because half an event has no line
                 // end yet and a line handler could not show that it arrived.
                 std::lock_guard lock(mutex);
                 received += piece;
                 changed.notify_all();
             },
         .onLine = {}});
    ASSERT_EQ(answer.status, 200);
    std::lock_guard lock(mutex);
    EXPECT_TRUE(allBeforeTheBreakArrived) << "what arrived was held back until more came";
    EXPECT_EQ(received.size(), expected.size());
    // Compared as a plain condition, so a failure does not print two strings of 31 KB each.
    EXPECT_TRUE(received == expected) << "the client's bytes differ from the provider's";
}

// For Gemini the model and the streaming method are part of the path, not of the body, and with a
// null effort the body goes out exactly as the client sent it.
TEST_F(BuildTest, GeminiStreamsFromItsStreamingAddressWithItsKeyHeader)
{
    startWithProvider();
    provider.replyChunked("/v1beta/models/gemini-3-8-flash:streamGenerateContent",
                          {"data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"hi\"}]}}]}\n\n"},
                          {.contentType = "text/event-stream"});
    const json::Value body = {{"contents", {{{"role", "user"}, {"parts", {{{"text", "hello"}}}}}}}};
    const auto answer = build({{"model", "gemini-3-8-flash"}, {"effort", nullptr}, {"stream", true}, {"body", body}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_NE(answer.body.find("\"hi\""), std::string::npos);
    const auto sent = provider.requests().at(0);
    // The reply was registered by path alone; the recorded target also has the query, which asks
    // Gemini for server-sent events.
    EXPECT_EQ(sent.target, "/v1beta/models/gemini-3-8-flash:streamGenerateContent?alt=sse");
    EXPECT_EQ(sent.header("x-goog-api-key"), "gemini-test-key");
    EXPECT_EQ(json::parse(sent.body), body);
}

// All cases run against one server and one account, so each round resets the wallet and the shared
// flags first and clears the ledger last.
TEST_F(BuildTest, AClientThatLeavesEndsTheProviderCallAndPaysOnlyWhenSomeOfTheAnswerReachedIt)
{
    // How far the provider has answered when the client leaves; the build costs 4 credits whole.
    enum class Answered { nothing, head, firstEvent };
    // A balance of 50 with an empty ledger means that the charge was undone completely, without
    // leaving a pair of entries that cancel out.
    const struct {
        Answered answered;
        std::int64_t balance;
        const char* ledger;
    } cases[] = {
        {Answered::nothing, 50, "[]"},
        // The model is still thinking behind an answer that began: nothing of it was delivered.
        {Answered::head, 50, "[]"},
        // Leaving before the last event does not make the build cheaper.
        {Answered::firstEvent, 46, R"([{"delta":-4,"reason":"build","model":"claude-opus-5"}])"},
    };
    // Guards the three variables below. The test thread sets `answering` before it connects, and
    // the provider's thread reports back through `called` and `hungUp`.
    std::mutex mutex;
    std::condition_variable changed;
    Answered answering = Answered::nothing;
    bool called = false;
    bool hungUp = false;
    // A provider that answers as far as the case says and then says nothing more; it notes when
    // the server hangs up on it.
    TcpListener provider("127.0.0.1", 0, [&](UniqueFd socket) {
        char buffer[4096];
        ssize_t count = ::recv(socket.get(), buffer, sizeof buffer, 0);
        Answered answered;
        {
            std::lock_guard lock(mutex);
            // Copied under the lock, so the rest of the handler works with one value and need not
            // hold the lock while it sends.
            answered = answering;
        }
        std::string answer;
        if (answered != Answered::nothing)
            answer = "HTTP/1.1 200 OK\r\ncontent-type: text/event-stream\r\ntransfer-encoding: chunked\r\n\r\n";
        if (answered == Answered::firstEvent) {
            const std::string event = "event: content_block_delta\ndata: {\"delta\":{\"text\":\"Hel\"}}\n\n";
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", event.size());
            answer += size + event + "\r\n";
        }
        ::send(socket.get(), answer.data(), answer.size(), MSG_NOSIGNAL);
        {
            // Reported only after the send, so when the test wakes up the provider has already
            // answered as far as the case says.
            std::lock_guard lock(mutex);
            called = count > 0;
            changed.notify_all();
        }
        // The server sends nothing more after its request, so this read blocks until the server
        // closes the connection, which is the hang-up the test waits for.
        while (count > 0)
            count = ::recv(socket.get(), buffer, sizeof buffer, 0);
        std::lock_guard lock(mutex);
        hungUp = true;
        changed.notify_all();
    });
    start([&](backend::BackendOptions& options) {
        options.keys.anthropic = "anthropic-test-key";
        options.endpoints.anthropic = "http://127.0.0.1:" + std::to_string(provider.port()) + "/v1/messages";
    });
    user = signIn("ada@example.org");
    const std::string body = json::dump(
        {{"model", "claude-opus-5"}, {"effort", "max"}, {"stream", true}, {"body", anthropicBody("hello")}});

    for (const auto& entry : cases) {
        SCOPED_TRACE(static_cast<int>(entry.answered));
        setCredits(50);
        {
            std::lock_guard lock(mutex);
            answering = entry.answered;
            called = false;
            hungUp = false;
        }
        {
            // The client leaves when this object goes out of scope at the end of the block;
            // everything inside must therefore finish reading first.
            RawConnection leaving(server->port());
            leaving.send("POST /functions/v1/build HTTP/1.1\r\nHost: x\r\napikey: " + server->publishableKey() +
                         "\r\nAuthorization: Bearer " + user.access +
                         "\r\ncontent-type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\n\r\n" + body);
            {
                // Leaving earlier could end the build before the provider was called at all, which
                // would test something else.
                std::unique_lock lock(mutex);
                ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return called; }));
            }
            if (entry.answered != Answered::nothing) {
                ASSERT_TRUE(leaving.readHead().starts_with("HTTP/1.1 200"));
            }
            std::string received;
            // The event may arrive in pieces and with chunk framing around it, so reading goes on
            // until its text is there. An empty read means that nothing came in time or the
            // connection ended. The other cases skip the loop.
            while (entry.answered == Answered::firstEvent && received.find("Hel") == std::string::npos) {
                const std::string more = leaving.readSome(std::chrono::seconds(10));
                ASSERT_FALSE(more.empty()) << received;
                received += more;
            }
        }
        {
            std::unique_lock lock(mutex);
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return hungUp; }))
                << "the provider call ends with its client";
        }
        // The credits come back on the server's own time after the call ends, written to its store.
        std::int64_t after = 0;
        // Checks the balance again when the backend's folder changes. The assignment inside the
        // condition keeps the last balance seen, so a timeout still reports a useful number below.
        tarvik::testing::waitForChangeIn(home / "backend", [&] { return (after = balance()) == entry.balance; });
        EXPECT_EQ(after, entry.balance);
        EXPECT_EQ(ledger(), json::parse(entry.ledger));
        // Entries outlive the round, so without this the next case would find the charge of this
        // one in its ledger.
        backend::Store(home / "backend" / "backend.sqlite3").execute("DELETE FROM credit_entries");
    }
}

// The sizes bracket the limits without fixing them: a build of 20 MiB passes and one of 33 MiB is
// refused with 413, while the sign-in route already refuses 2 MiB.
TEST_F(BuildTest, TheBuildFunctionTakesBodiesAProviderTakesWhileOtherRoutesKeepTheirLimit)
{
    startWithProvider();
    provider.reply("/v1/messages", {.status = 200, .body = R"({"content":[]})", .contentType = "application/json"});
    // The size counts only the message text; the JSON around it adds a little, which is why the
    // provider must see more than 20 MiB.
    const auto envelope = [](std::size_t bytes) {
        return json::Value{{"model", "claude-opus-5"},
                           {"effort", nullptr},
                           {"stream", false},
                           {"body", anthropicBody(std::string(bytes, 'a'))}};
    };
    EXPECT_EQ(build(envelope(20 << 20)).status, 200);
    EXPECT_EQ(provider.requests().at(0).body.size() > (20u << 20), true);
    EXPECT_EQ(build(envelope(33 << 20)).status, 413);
    EXPECT_EQ(call("POST", "/auth/v1/otp", json::dump({{"email", std::string(2 << 20, 'a')}})).status, 413);
}

TEST_F(BuildTest, AProviderRefusalIsRelayedUnchangedAndCostsNothing)
{
    startWithProvider();
    const std::string refusal = R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})";
    provider.reply("/v1/messages", {.status = 529, .body = refusal, .contentType = "application/json"});
    const auto answer = build(
        {{"model", "claude-opus-5"}, {"effort", nullptr}, {"stream", true}, {"body", anthropicBody("hello")}});
    EXPECT_EQ(answer.status, 529);
    EXPECT_EQ(answer.body, refusal);
    // The head already states the full 50, so a refused build is settled before its answer is
    // relayed.
    EXPECT_EQ(answer.header("X-Tarvik-Credits"), "50");
    EXPECT_EQ(ledger(), json::Value::array());
    EXPECT_EQ(balance(), 50);
    // The console names the provider as the source of the status, which lets an operator tell it
    // from a refusal by the server itself.
    const auto lines = console();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "POST /functions/v1/build: 529 from the provider"), lines.end());
}

// The provider's request list is checked once, at the end, and so covers each refusal above it.
TEST_F(BuildTest, RefusalsBeforeAnyProviderIsCalled)
{
    startWithProvider();
    const json::Value envelope = {
        {"model", "claude-opus-5"}, {"effort", nullptr}, {"stream", true}, {"body", anthropicBody("hello")}};

    // The model belongs to a provider without a key here, and the message has to name the variable
    // that would supply it.
    const auto noKey = build({{"model", "gpt-5.5"},
                              {"effort", nullptr},
                              {"stream", true},
                              {"body", {{"messages", {{{"role", "user"}, {"content", "hello"}}}}}}});
    EXPECT_EQ(noKey.status, 400);
    EXPECT_NE(json::parse(noKey.body).at("error").at("message").get<std::string>().find("OPENAI_API_KEY"),
              std::string::npos);

    // The envelope's body must be an object; a string is refused although it is valid JSON.
    EXPECT_EQ(build({{"model", "claude-opus-5"}, {"body", "text"}}).status, 400);

    // The wallet is emptied only now, so the two refusals above are seen with credits in hand and
    // cannot be caused by their lack.
    setCredits(0);
    const auto broke = build(envelope);
    EXPECT_EQ(broke.status, 402);
    EXPECT_EQ(json::parse(broke.body), json::parse(R"({"error": {"message": "No credits left."}})"));
    EXPECT_EQ(broke.header("X-Tarvik-Credits"), "0");

    EXPECT_EQ(ledger(), json::Value::array());

    // Spoils the token last, because ledger() and setting up the other cases depend on a valid
    // one.
    user.access += "x";
    EXPECT_EQ(build(envelope).status, 401);
    EXPECT_TRUE(provider.requests().empty());
}

TEST_F(BuildTest, ConcurrentBuildsSpendOnlyTheCreditsTheAccountHolds)
{
    // Each build waits at the provider until every one has either arrived there or been refused,
    // so all of them overlap.
    constexpr int builds = 4;
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    int refused = 0;
    // With 2 credits and a price of 2, one build arrives here and three are refused, and 1 + 3 = 4
    // lets the waiting one go. If the server let two through, 2 + 2 would release them as well and
    // the counts below would fail.
    provider.handle("/v1/messages", [&](const LoopbackServer::Received&) {
        std::unique_lock lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait(lock, [&] { return arrived + refused == builds; });
        return LoopbackReply{.body = R"({"content":[]})", .contentType = "application/json"};
    });
    startWithProvider();
    setCredits(2);
    // Each thread writes only its own slot, so the vector needs no lock.
    std::vector<int> statuses(builds);
    {
        // The threads are joined when this block ends, so the counts below see all four statuses.
        std::vector<std::jthread> clients;
        for (int index = 0; index < builds; ++index) {
            clients.emplace_back([&, index] {
                statuses[index] = build({{"model", "claude-opus-5"},
                                         {"effort", nullptr},
                                         {"stream", true},
                                         {"body", anthropicBody("hi")}})
                                      .status;
                // A build that succeeded was already counted on arrival; counting it here as well
                // would push the sum past 4 and could leave others waiting.
                if (statuses[index] != 200) {
                    std::lock_guard lock(mutex);
                    ++refused;
                    changed.notify_all();
                }
            });
        }
    }
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1) << "a large model costs 2, the whole balance";
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 402), builds - 1);
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(balance(), 0);
    EXPECT_EQ(ledger(), json::parse(R"([{"delta":-2,"reason":"build","model":"claude-opus-5"}])"));
}

// Tests both sides of the boundary: with 5 credits a build costing 6 is refused and the 5 stay,
// with 6 it succeeds and leaves 0.
TEST_F(BuildTest, ABuildCostingMoreThanTheBalanceIsRefusedAndTakesNothing)
{
    provider.reply("/v1/messages", {.body = R"({"content":[]})", .contentType = "application/json"});
    startWithProvider();
    // A large model at the "ultra" effort costs 6.
    const struct {
        std::int64_t credits;
        int status;
        std::int64_t after;
    } cases[] = {{5, 402, 5}, {6, 200, 0}};
    for (const auto& entry : cases) {
        setCredits(entry.credits);
        const auto answer = build(
            {{"model", "claude-opus-5"}, {"effort", "ultra"}, {"stream", true}, {"body", anthropicBody("hi")}});
        EXPECT_EQ(answer.status, entry.status) << entry.credits;
        EXPECT_EQ(answer.header("X-Tarvik-Credits"), std::to_string(entry.after)) << entry.credits;
        EXPECT_EQ(balance(), entry.after) << entry.credits;
    }
    // Only the paid build got through to the provider.
    EXPECT_EQ(provider.requests().size(), 1u);
}

TEST_F(BuildTest, ABuildWhoseChargeCannotBeWrittenIsRefusedAndSaysWhyOnTheConsole)
{
    provider.reply("/v1/messages", {.body = R"({"content":[]})", .contentType = "application/json"});
    // Replayed answers are charged too, so they must fail in the same way when the charge cannot
    // be stored.
    for (const bool replayed : {false, true}) {
        // Stops the server of the previous round before another one opens the same data folder.
        server.reset();
        start([&](backend::BackendOptions& options) {
            forwardModelsTo(provider, options);
            if (replayed)
                options.replayFolder = replays;
        });
        user = signIn("ada@example.org");
        const auto before = balance();
        {
            // Another program holds the database's write lock for longer than the server waits.
            backend::Store other(home / "backend" / "backend.sqlite3");
            // EXCLUSIVE takes the lock immediately instead of at the first write, so the server's
            // charge is blocked although this transaction changes nothing.
            other.execute("BEGIN EXCLUSIVE");
            const auto answer = build(
                {{"model", "claude-opus-5"}, {"effort", nullptr}, {"stream", true}, {"body", anthropicBody("hi")}});
            // Releases the lock before the balance is read again below.
            other.execute("ROLLBACK");
            EXPECT_EQ(answer.status, 503) << replayed;
        }
        const auto lines = console();
        // Matches just the start of the line and one word, because the text in between comes from
        // the database's error.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("POST /functions/v1/build: 503 ") && line.find("locked") != std::string::npos;
        })) << replayed;
        EXPECT_EQ(balance(), before) << replayed;
    }
    EXPECT_TRUE(provider.requests().empty()) << "an unpaid build never reaches the provider";
}

TEST_F(BuildTest, AnUnreachableProviderIsAClearFailure)
{
    start([](backend::BackendOptions& options) {
        options.keys.anthropic = "key";
        // Nothing is expected to listen on port 1, so the connection fails quickly instead of
        // running into a timeout.
        options.endpoints.anthropic = "http://127.0.0.1:1/v1/messages";
    });
    user = signIn("ada@example.org");
    const auto answer = build(
        {{"model", "claude-opus-5"}, {"effort", nullptr}, {"stream", true}, {"body", anthropicBody("hello")}});
    EXPECT_EQ(answer.status, 502);
    EXPECT_TRUE(json::parse(answer.body)
                    .at("error")
                    .at("message")
                    .get<std::string>()
                    .starts_with("Could not reach the provider"));
    // A call that never reached the provider leaves neither an entry nor a missing credit.
    EXPECT_EQ(ledger(), json::Value::array());
    EXPECT_EQ(balance(), 50);
}

TEST_F(BuildTest, TheReplayProviderAnswersEveryShapeAndSaysItIsAReplay)
{
    start([](backend::BackendOptions& options) { options.replayFolder = replays; });
    user = signIn("ada@example.org");
    // One model for each request shape: Anthropic messages, OpenAI chat messages, OpenAI responses
    // input and Gemini contents.
    const struct {
        std::string model;
        json::Value body;
    } cases[] = {
        {"claude-haiku-4-5-20251001", anthropicBody("hello")},
        {"gpt-5.5", {{"messages", {{{"role", "user"}, {"content", "hello"}}}}}},
        {"gpt-5.3-codex", {{"input", {{{"role", "user"}, {"content", {{{"type", "input_text"}, {"text", "hi"}}}}}}}}},
        {"gemini-3-8-flash", {{"contents", {{{"role", "user"}, {"parts", {{{"text", "hello"}}}}}}}}},
    };
    for (const auto& entry : cases) {
        const auto streamed = build(
            {{"model", entry.model}, {"effort", nullptr}, {"stream", true}, {"body", entry.body}});
        ASSERT_EQ(streamed.status, 200) << entry.model;
        EXPECT_EQ(streamed.header("content-type"), "text/event-stream");
        std::size_t events = 0;
        for (std::size_t at = streamed.body.find("data: "); at != std::string::npos;
             at = streamed.body.find("data: ", at + 1)) {
            // Takes the text after the 6 characters of "data: " up to the line end. With "data:
            // {}" at position 0 the line ends at 8, so the length is 8 - 0 - 6 = 2.
            const std::string payload = streamed.body.substr(at + 6, streamed.body.find('\n', at) - at - 6);
            // The closing mark of some streams is not JSON, but it still counts as an event.
            if (payload != "[DONE]") {
                EXPECT_NO_THROW(json::parse(payload)) << entry.model << ": " << payload;
            }
            ++events;
        }
        EXPECT_GE(events, 3u) << entry.model;
        EXPECT_NE(streamed.body.find("replayed answer"), std::string::npos) << entry.model;
        EXPECT_EQ(streamed.header(backend::recordedHeader), "1") << entry.model;

        // Only when neither the envelope nor the body asks for events is the whole answer given.
        json::Value quiet = entry.body;
        // Only the Anthropic body has this entry; for the other shapes erasing it changes nothing.
        quiet.erase("stream");
        const auto whole = build({{"model", entry.model}, {"effort", nullptr}, {"stream", false}, {"body", quiet}});
        ASSERT_EQ(whole.status, 200) << entry.model;
        EXPECT_NE(json::dump(json::parse(whole.body)).find("replayed answer"), std::string::npos) << entry.model;
        EXPECT_EQ(whole.header(backend::recordedHeader), "1") << entry.model;
    }
    const auto planned = build({{"model", "claude-opus-5"},
                                {"effort", "low"},
                                {"stream", true},
                                {"body", anthropicBody("Could you make a PLAN for the move?")}});
    EXPECT_NE(planned.body.find("Replayed plan"), std::string::npos) << "a keyword of the message picks its recording";
    // The dispatcher's question quotes the person's message, keywords and all, and yet gets its own
    // short decision rather than a whole answer.
    const auto dispatched = build(
        {{"model", "claude-haiku-4-5-20251001"},
         {"effort", nullptr},
         {"stream", true},
         {"body", anthropicBody(std::string(backend::dispatcherOpening) +
                                " Decide who answers.\n\nTheir message:\nCould you make a PLAN for the move?")}});
    EXPECT_NE(dispatched.body.find("a replayed decision"), std::string::npos) << dispatched.body;
    EXPECT_EQ(dispatched.body.find("Replayed plan"), std::string::npos);
    // Four models built twice each make 8, and the plan and the dispatcher's question make 10.
    EXPECT_EQ(ledger().size(), 10u) << "replayed builds are charged like real ones";
}

// The dispatcher's question and the reply it routes are one turn, charged once: what the reply
// costs. Only a question the account paid for lowers the price of a reply, once, to the same
// message, and only while the turn is fresh.
TEST_F(BuildTest, ARoutedTurnCostsWhatItsReplyCosts)
{
    // A question to the small model costs 1, a reply from the large one 2, and a dear question,
    // large at max effort, 4. The refused steps make the provider answer 529, and `later` moves
    // the clock without building.
    enum class Step { ask, reply, askDearly, refusedAsk, refusedReply, replyOther, otherAccountAsks, later };
    // Balances start from 50. A question and its reply cost 1 + (2 - 1) = 2, leaving 48; a second
    // reply pays the full 2, leaving 46. A reply to another message gets nothing off: 1 + 2 leaves
    // 47. After a dear question the reply still costs 2, so 4 + 2 leaves 44. A refused reply gives
    // the reduction back, so its retry again pays 1.
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::int64_t balance;
    } cases[] = {
        {"a routed reply of a large model", {Step::ask, Step::reply}, 48},
        {"a reply without a question", {Step::reply}, 48},
        {"two replies after one question", {Step::ask, Step::reply, Step::reply}, 46},
        {"a reply to another message", {Step::ask, Step::replyOther}, 47},
        {"a question sent to a large model", {Step::askDearly, Step::reply}, 44},
        {"a question the provider refused", {Step::refusedAsk, Step::reply}, 48},
        {"a refused reply, then its retry", {Step::ask, Step::refusedReply, Step::reply}, 48},
        {"another account's question", {Step::otherAccountAsks, Step::reply}, 48},
        {"a reply long after the question", {Step::ask, Step::later, Step::reply}, 47},
    };
    // Atomic because the test thread sets it while the provider's handler reads it on another
    // thread.
    std::atomic<bool> refusing = false;
    provider.handle("/v1/messages", [&](const LoopbackServer::Received&) {
        if (refusing)
            return LoopbackServer::Reply{.status = 529, .body = "{}", .contentType = "application/json"};
        return LoopbackServer::Reply{.body = "data: {\"delta\":{\"text\":\"ok\"}}\n\ndata: [DONE]\n\n",
                                     .contentType = "text/event-stream"};
    });
    startWithProvider();
    const std::string message = "Could you check my tax return?";
    // Builds a question that the server can recognise by its opening and that quotes the message
    // between triple quotes. The reply is matched by that message, so the quoted text and the
    // later reply have to agree.
    const auto question = [](const std::string& quoted) {
        return std::string(backend::dispatcherOpening) + " Decide who answers.\n\nTheir message:\n\"\"\"\n" + quoted +
               "\n\"\"\"\n\nOn the team:\nforge: Forge, engineer";
    };
    const auto send = [&](const char* model, const char* effort, const std::string& text) {
        return build({{"model", model},
                      {"effort", effort ? json::Value(effort) : json::Value(nullptr)},
                      {"stream", true},
                      {"body", anthropicBody(text)}});
    };
    int account = 0;
    std::vector<SignedIn> accounts;
    for (const auto& example : cases) {
        // A new account for each case starts with full credits and without an open question from
        // the case before.
        user = signIn("routed" + std::to_string(++account) + "@example.org");
        accounts.push_back(user);
        for (const Step step : example.steps) {
            // Set anew before every step, so a refusal lasts for one step and the retry after it
            // succeeds.
            refusing = step == Step::refusedAsk || step == Step::refusedReply;
            switch (step) {
            case Step::ask:
            case Step::refusedAsk: send("claude-haiku-4-5-20251001", nullptr, question(message)); break;
            case Step::askDearly: send("claude-opus-5", "max", question(message)); break;
            case Step::reply:
            case Step::refusedReply: send("claude-opus-5", nullptr, message); break;
            case Step::replyOther: send("claude-opus-5", nullptr, "Could you check my tax return twice?"); break;
            case Step::otherAccountAsks: {
                // Asks as a second account and then switches back, so that the reply and the
                // balance check below belong to the case's own account.
                const SignedIn own = user;
                user = signIn("other" + std::to_string(account) + "@example.org");
                send("claude-haiku-4-5-20251001", nullptr, question(message));
                user = own;
                break;
            }
            // One step past the lifetime, reached by moving the fixture's clock instead of
            // waiting.
            case Step::later: clock.advance(backend::Wallets::routeLifetime + 1); break;
            }
        }
        EXPECT_EQ(balance(), example.balance) << example.what;
    }
    // Reads the first case's account, since `user` now holds the last one. Ascending ids put the
    // question before its reply.
    const auto first = call("GET", "/rest/v1/credit_entries?select=delta,model&order=id.asc", {},
                            accounts.front().access);
    EXPECT_EQ(json::parse(first.body), json::parse(R"([{"delta":-1,"model":"claude-haiku-4-5-20251001"},
                                                       {"delta":-1,"model":"claude-opus-5"}])"))
        << "the reply pays what the question did not";
}

// Exit codes are 0 for a grant, 1 for an address without an account and 2 for words the command
// cannot use. Only the first case changes the balance, 3 + 25 = 28, and it shows that the case of
// the address does not matter.
TEST_F(BuildTest, TheOperatorGrantsCreditsBesideTheRunningServerAndSetsTheStartingCredits)
{
    start([](backend::BackendOptions& options) { options.startingCredits = 3; });
    user = signIn("ada@example.org");
    EXPECT_EQ(balance(), 3);

    backend::BackendOptions options;
    // The same folder as the server's, so the command writes to the database while the server has
    // it open.
    options.dataFolder = home / "backend";
    const struct {
        std::vector<std::string> words;
        int exitCode;
        std::int64_t after;
    } cases[] = {
        {{"grant", "Ada@Example.org", "25"}, 0, 28}, {{"grant", "bob@example.org", "25"}, 1, 28},
        {{"grant", "ada@example.org", "-4"}, 2, 28}, {{"grant", "ada@example.org", "lots"}, 2, 28},
        {{"take", "ada@example.org", "4"}, 2, 28},
    };
    for (const auto& entry : cases) {
        const auto outcome = backend::runCreditsCommand(entry.words, options);
        EXPECT_EQ(outcome.exitCode, entry.exitCode) << entry.words.at(2) << ": " << outcome.message;
        EXPECT_FALSE(outcome.message.empty());
        EXPECT_EQ(balance(), entry.after) << entry.words.at(2);
    }
    // A single entry shows that the refused commands wrote nothing. A grant belongs to no build,
    // so its model is null.
    EXPECT_EQ(ledger(), json::parse(R"([{"delta":25,"reason":"grant","model":null}])"));

    // Parsing gives either the options or a message that explains the refusal, and a negative
    // starting balance gives the message.
    const auto parsed = backend::parseArguments({"--starting-credits", "7"}, {});
    ASSERT_TRUE(std::holds_alternative<backend::BackendOptions>(parsed));
    EXPECT_EQ(std::get<backend::BackendOptions>(parsed).startingCredits, 7);
    EXPECT_TRUE(std::holds_alternative<std::string>(backend::parseArguments({"--starting-credits", "-1"}, {})));
}

} // namespace
} // namespace tarvik::testing
