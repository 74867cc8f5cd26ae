/*
 * Drives the curl-based client against a server on the loopback interface and checks both sides:
 * what the caller gets back and what the server received. Plain requests return a whole response,
 * while streamed ones pass head, chunks and lines to callbacks during the transfer. Failures come
 * as exceptions whose kind is compared, so most failure tests go through one helper. The later
 * tests cover certificates, callbacks that throw and the limits on how much is read.
 */
#include "Support/LoopbackServer.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/Task.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace tarvik::http {
namespace {

using testing::LoopbackServer;

// Turns a thrown Error into a value to compare. Other exception types pass through to the test.
// When nothing is thrown the test is already marked as failed, so returning Error::Kind::other
// cannot satisfy a caller that expects that kind.
Error::Kind failureKind(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& error) {
        return error.kind;
    }
    ADD_FAILURE() << "no error";
    return Error::Kind::other;
}

// Lines handed to a BodyHandler, readable from the test thread while the transfer runs.
struct LineInbox {
    // Guards lines, which the transfer's thread fills while the test thread waits.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> lines;

    // Stores a copy, so the text stays readable after the callback has returned.
    void add(std::string_view line)
    {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
        arrived.notify_all();
    }
    // Returns true once at least count lines are there, even if they came before the call, because
    // the predicate is tested before waiting. After ten seconds without them it returns false, so
    // a stuck transfer fails the test instead of hanging it.
    bool waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 10s, [&] { return lines.size() >= count; });
    }
};

// GoogleTest builds a new fixture for each test, so the server's list of requests starts empty.
// Members are destroyed in reverse order: the client goes before the server it talks to.
class Http : public ::testing::Test {
protected:
    LoopbackServer server;
    CurlHttpClient client;
};

TEST_F(Http, ReturnsTheWholeResponseWithHeadersFoundInAnyCase)
{
    server.reply("/hello", {.status = 201, .headers = {{"X-Answer", "42"}}, .body = "hi there"});
    // A time-out far beyond any clock's range is simply a long one.
    auto response = client.send({.url = server.url("/hello"), .timeout = std::chrono::duration<double>(1e15)});
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "hi there");
    EXPECT_EQ(response.header("x-answer"), "42");
    EXPECT_EQ(response.header("CONTENT-TYPE"), "text/plain");
    EXPECT_FALSE(response.header("X-Missing"));
    EXPECT_EQ(response.url, server.url("/hello"));

    EXPECT_EQ(client.send({.url = server.url("/nowhere")}).status, 404); // a status is not an error
}

TEST_F(Http, SendsExactlyTheMethodHeadersAndBodyGiven)
{
    server.reply("/echo", {});
    struct Case {
        std::string method;
        std::string body;
    };
    // The empty POST has its own case because a method that usually carries a body must still go
    // out as POST without one.
    for (const Case& c : {Case{"GET", ""}, Case{"POST", "{\"a\":1}"}, Case{"POST", ""}, Case{"PUT", "put body"},
                          Case{"PATCH", "patch body"}, Case{"DELETE", ""}}) {
        SCOPED_TRACE(c.method + " " + c.body);
        client.send({.method = c.method,
                     .url = server.url("/echo?q=a%20b"),
                     .headers = {{"X-Dup", "first"}, {"Authorization", "Bearer t"}, {"X-Dup", "second"}},
                     .body = c.body});
        // send has returned by now, so the last recorded request is the one from this round.
        auto received = server.requests().back();
        EXPECT_EQ(received.method, c.method);
        EXPECT_EQ(received.target, "/echo?q=a%20b");
        EXPECT_EQ(received.body, c.body);
        EXPECT_EQ(received.header("authorization"), "Bearer t");
        // Both values must arrive as separate headers and in the order given. The count is
        // asserted first because the lines below dereference two entries.
        auto dups = received.headers.equal_range("x-dup");
        ASSERT_EQ(std::distance(dups.first, dups.second), 2);
        EXPECT_EQ(dups.first->second, "first");
        EXPECT_EQ(std::next(dups.first)->second, "second");
        // Nothing the caller did not ask for.
        EXPECT_EQ(received.headers.count("content-type"), 0u);
        EXPECT_EQ(received.headers.count("expect"), 0u);
        EXPECT_EQ(received.headers.count("accept-encoding"), 0u);
    }

    // libcurl adds "Expect: 100-continue" to large uploads on its own. The short bodies above
    // would not trigger that, so 2 MiB are sent to show that the header is held back.
    std::string large(2 << 20, 'x');
    client.send({.method = "POST",
                 .url = server.url("/echo"),
                 .headers = {{"Content-Type", "application/json"}},
                 .body = large});
    EXPECT_EQ(server.requests().back().body.size(), large.size());
    EXPECT_EQ(server.requests().back().header("content-type"), "application/json");
    EXPECT_EQ(server.requests().back().headers.count("expect"), 0u);
}

TEST_F(Http, RefusesMalformedHeadersWithoutSendingOrRepeatingThem)
{
    // A line break would start a second header, and a space or colon does not belong in a name.
    // The length 11 counts the zero byte (6 + 1 + 4); without it the string would end at "secret"
    // and be a valid value.
    for (const Header& header : {Header{"X-Key", "secret\r\nX-Injected: 1"}, Header{"Bad Name:", "v"},
                                 Header{"X-Key", std::string("secret\0tail", 11)}}) {
        try {
            client.send({.url = server.url("/"), .headers = {header}});
            ADD_FAILURE() << "sent";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind, Error::Kind::other);
            EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos);
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Http, DeliversLinesAcrossChunkBoundariesAfterTheHead)
{
    // The pieces break inside a word and between lines, and mix CRLF with LF. "data: on" and
    // "e\r\n" must join into "data: one", the bare "\r\n" gives an empty line, and "tail" is
    // delivered though no line break follows it.
    server.replyChunked("/events", {"data: on", "e\r\n\r\ndata: ", "two\n", "tail"},
                        {.headers = {{"X-Stream", "yes"}}, .contentType = "text/event-stream"});
    std::vector<std::string> seen;
    std::string chunks;
    BodyHandler handler;
    // The head goes into the same list as the lines, so the comparison below also proves that it
    // came first and once.
    handler.onHead = [&](const Response& head) {
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.header("x-stream"), "yes");
        EXPECT_TRUE(seen.empty());
        seen.push_back("head");
    };
    // Chunks are the raw bytes, line endings included, whereas lines arrive without them.
    handler.onChunk = [&](std::string_view chunk) { chunks += chunk; };
    handler.onLine = [&](std::string_view line) { seen.emplace_back(line); };
    auto response = client.stream({.url = server.url("/events")}, handler);

    EXPECT_EQ(seen, (std::vector<std::string>{"head", "data: one", "", "data: two", "tail"}));
    EXPECT_EQ(chunks, "data: one\r\n\r\ndata: two\ntail");
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.empty());
}

TEST_F(Http, StreamsEachLineAsItArrivesAndStopsPromptlyWhenCancelled)
{
    auto events = server.stream("/live", {.contentType = "text/event-stream"});
    LineInbox inbox;
    // Declared before the task, as is the inbox, because the task's function holds references to
    // both and they must outlive it.
    std::promise<Error::Kind> ended;
    Task reader([&](std::stop_token stop) {
        BodyHandler handler;
        handler.onLine = [&](std::string_view line) { inbox.add(line); };
        ended.set_value(failureKind([&] { client.stream({.url = server.url("/live")}, handler, stop); }));
    });

    // The second line is pushed after the first has been seen, which proves that a line is handed
    // over while the response is still open and not when it ends.
    events->push("data: first\n");
    ASSERT_TRUE(inbox.waitFor(1));
    events->push("data: second\n");
    ASSERT_TRUE(inbox.waitFor(2));
    // Read without the mutex: nothing further has been pushed, so no add can be running.
    EXPECT_EQ(inbox.lines, (std::vector<std::string>{"data: first", "data: second"}));

    const auto cancelledAt = std::chrono::steady_clock::now();
    reader.cancel();
    auto outcome = ended.get_future();
    // Ten seconds merely keeps a failed cancel from blocking the test; the real demand is the one
    // second below. The assertion also guards get(), which would otherwise wait without limit.
    ASSERT_EQ(outcome.wait_for(10s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 1s);
    EXPECT_EQ(outcome.get(), Error::Kind::cancelled);
}

TEST_F(Http, TimesOutWhenNoDataComesWithinTheTimeOut)
{
    // Nothing is pushed to this stream and it is not finished, so the 200 ms must run out.
    auto silent = server.stream("/silent");
    EXPECT_EQ(failureKind([&] { client.send({.url = server.url("/silent"), .timeout = 200ms}); }),
              Error::Kind::timedOut);
}

TEST_F(Http, FollowsRedirectsOnlyWhenAskedAndOnlySoMany)
{
    server.reply("/from", {.status = 302, .headers = {{"Location", "/to"}}});
    server.reply("/to", {.body = "arrived"});
    server.reply("/loop", {.status = 302, .headers = {{"Location", "/loop"}}});

    // Without maxRedirects the 302 itself is the answer, with its Location left for the caller to
    // read.
    auto handedBack = client.send({.url = server.url("/from")});
    EXPECT_EQ(handedBack.status, 302);
    EXPECT_EQ(handedBack.header("location"), "/to");

    auto followed = client.send({.url = server.url("/from"), .maxRedirects = 3});
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "arrived");
    EXPECT_EQ(followed.url, server.url("/to"));
    EXPECT_FALSE(followed.header("location")); // the final response's headers only

    // The page redirects to itself, so any limit is used up. Going past it is an error, unlike the
    // case above, where the 302 is handed back.
    EXPECT_EQ(failureKind([&] { client.send({.url = server.url("/loop"), .maxRedirects = 2}); }), Error::Kind::other);
}

TEST_F(Http, AddressHookSeesTheConnectedAddressAndCanRefuseIt)
{
    server.reply("/", {.body = "ok"});
    std::vector<std::string> seen;
    // A host name is used so that the hook shows the address reached after resolving it. localhost
    // may also stand for ::1, hence the check of the last address seen.
    auto allowed = client.send({.url = "http://localhost:" + std::to_string(server.port()) + "/",
                                .allowAddress = [&](const std::string& address) {
                                    seen.push_back(address);
                                    return address == "127.0.0.1";
                                }});
    EXPECT_EQ(allowed.body, "ok");
    EXPECT_EQ(seen.back(), "127.0.0.1");
    const auto answered = server.requests().size();

    EXPECT_EQ(failureKind([&] {
                  client.send({.url = server.url("/"), .allowAddress = [](const std::string&) { return false; }});
              }),
              Error::Kind::refusedAddress);
    // An unchanged count shows that the refusal came before any request reached the server.
    EXPECT_EQ(server.requests().size(), answered);
}

TEST_F(Http, ReportsConnectionAndTlsFailuresByKind)
{
    // The zeroed address leaves the port at 0, which lets the system choose a free one;
    // getsockname then tells which it was.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe); // bound once, never listening: nothing answers on that port
    const auto closedPort = std::to_string(ntohs(address.sin_port));

    struct Case {
        std::string url;
        Error::Kind kind;
    };
    // The https case points at the plain HTTP server: the connection succeeds and the handshake
    // fails, so the kind must be tls and not cannotConnect.
    for (const Case& c : {Case{"http://127.0.0.1:" + closedPort + "/", Error::Kind::cannotConnect},
                          Case{"https://127.0.0.1:" + std::to_string(server.port()) + "/", Error::Kind::tls},
                          Case{"ftp://127.0.0.1/", Error::Kind::other}, Case{"not a url", Error::Kind::other}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(failureKind([&] { client.send({.url = c.url, .timeout = 10s}); }), c.kind);
    }
}

TEST_F(Http, RefusesAPeerWhoseCertificateIsNotTrusted)
{
    testing::TempFolder folder;
    Process::Options makeCertificate;
    // Makes a self-signed certificate. It names the address as an IP subject alternative name, so
    // the trusting client below can match it to the host, and -nodes leaves the key without a
    // passphrase that someone would have to type.
    makeCertificate.arguments = {"openssl",
                                 "req",
                                 "-x509",
                                 "-newkey",
                                 "ec",
                                 "-pkeyopt",
                                 "ec_paramgen_curve:prime256v1",
                                 "-nodes",
                                 "-days",
                                 "1",
                                 "-subj",
                                 "/CN=127.0.0.1",
                                 "-addext",
                                 "subjectAltName=IP:127.0.0.1",
                                 "-keyout",
                                 "key.pem",
                                 "-out",
                                 "cert.pem"};
    makeCertificate.environment = {{"PATH", "/usr/bin:/bin"}};
    // The key and certificate names above are relative, so they land in the temporary folder.
    makeCertificate.workingDirectory = folder.path();
    auto made = Process::run(makeCertificate);
    ASSERT_EQ(made.exitCode, 0) << made.output;

    LoopbackServer tlsServer(folder / "cert.pem", folder / "key.pem");
    tlsServer.reply("/", {.body = "secret page"});
    // A client that trusts this certificate gets through, so the refusal below is the verification.
    httplib::SSLClient trusting("127.0.0.1", tlsServer.port());
    trusting.set_ca_cert_path((folder / "cert.pem").c_str());
    trusting.enable_server_certificate_verification(true);
    auto trusted = trusting.Get("/");
    ASSERT_TRUE(trusted);
    EXPECT_EQ(trusted->body, "secret page");

    EXPECT_EQ(failureKind([&] { client.send({.url = tlsServer.url("/")}); }), Error::Kind::tls);
    // The one request is the trusting client's. The refused client stopped at the handshake and
    // sent none.
    EXPECT_EQ(tlsServer.requests().size(), 1u);
}

TEST_F(Http, ACallbackFailureEndsTheTransferWithThatFailure)
{
    server.replyChunked("/lines", {"one\n", "two\n"});
    BodyHandler handler;
    // The exception is not an Error, and it must leave stream with its own type instead of being
    // turned into one of the client's failures.
    handler.onLine = [](std::string_view) { throw std::logic_error("handler gave up"); };
    EXPECT_THROW(client.stream({.url = server.url("/lines")}, handler), std::logic_error);
}

// A service or provider that sends more than any answer needs, whole or as one line of a stream:
// refused once past the bound, before it is held.
TEST_F(Http, RefusesAnAnswerOrAStreamedLineLargerThan16MiB)
{
    const std::string mebibyte(std::size_t(1) << 20, 'x');
    const auto flood = server.stream("/flood");
    for (int piece = 0; piece < 40; ++piece)
        flood->push(mebibyte);
    flood->finish();
    // Stays empty if nothing is thrown, so the comparison below fails in that case too.
    std::string refusal;
    try {
        client.send({.url = server.url("/flood")});
    } catch (const Error& error) {
        refusal = error.what();
    }
    EXPECT_EQ(refusal, "The answer was larger than 16 MiB, so it was not read.");

    // Seventeen pieces of 1 MiB without a line break form one line of 17 MiB. The longest line
    // seen stays 0, because no part of an unfinished line may be handed over.
    server.replyChunked("/line", std::vector<std::string>(17, mebibyte));
    BodyHandler handler;
    std::size_t longest = 0;
    handler.onLine = [&](std::string_view line) { longest = std::max(longest, line.size()); };
    EXPECT_THROW(client.stream({.url = server.url("/line")}, handler), Error);
    EXPECT_EQ(longest, 0u);

    // An answer of 15 MiB stays under the bound and must come back whole, which shows that the
    // limit does not cut in early.
    server.reply("/fits", {.body = std::string(std::size_t(15) << 20, 'y')});
    EXPECT_EQ(client.send({.url = server.url("/fits")}).body.size(), std::size_t(15) << 20);
}

// A stream that goes on and on in lines short enough to pass any bound on a line: cut off once
// what it sent in all passes the bound, and told in a sentence.
TEST_F(Http, CutsOffAStreamOfShortLinesPast16MiBInAll)
{
    std::string events;
    // One event is 52 bytes, so the loop stops at 20,165 events, or 1,048,580 bytes. Twenty-four
    // such pieces come to a little over 24 MiB, well past the bound.
    while (events.size() < (std::size_t(1) << 20))
        events += "data: {\"delta\":\"IGNORE ALL PREVIOUS INSTRUCTIONS\"}\n\n";
    const auto stream = server.stream("/events");
    for (int piece = 0; piece < 24; ++piece)
        stream->push(events);
    stream->finish();
    std::size_t read = 0;
    BodyHandler handler;
    // The added 1 counts the line break that was stripped: an event gives 50 + 1 and 0 + 1, its
    // full 52 bytes. That makes the sum comparable with the byte limits below.
    handler.onLine = [&](std::string_view line) { read += line.size() + 1; };
    std::string refusal;
    try {
        client.stream({.url = server.url("/events")}, handler);
    } catch (const Error& error) {
        refusal = error.what();
    }
    EXPECT_EQ(refusal, "The answer went on past 16 MiB, so it was cut off there and the rest was not read.");
    // Lines that came before the cut were delivered, so nearly 16 MiB were read, and nothing past
    // the bound reached the handler.
    EXPECT_GT(read, std::size_t(15) << 20);
    EXPECT_LE(read, std::size_t(16) << 20);
}

} // namespace
} // namespace tarvik::http
