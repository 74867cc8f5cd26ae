#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace tarvik::testing {

struct LoopbackReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};
    std::string contentType = "text/plain";
};

struct LoopbackRequest {
    std::string method;
    std::string target;                              // path and query, as sent
    std::multimap<std::string, std::string> headers; // names in lower case
    std::string body;
    // The first header of that name (any case), or empty.
    std::string header(const std::string& name) const;
};

// A real HTTP server on 127.0.0.1 (an ephemeral port) for network tests: it listens from the
// constructor on and stops in the destructor. Answers are registered per path (any method; an
// unknown path gets 404) and may be registered at any time; handlers run on the server's own
// threads. Every request is recorded.
//
//   LoopbackServer server;
//   server.reply("/hello", {.body = "hi"});                       // a whole answer
//   server.replyChunked("/parts", {"da", "ta: 1\n\n"});            // chunked, piece by piece
//   auto events = server.stream("/events");                       // chunked, as the test says:
//   Task reader(... client.stream({.url = server.url("/events")}, handler, stop) ...);
//   events->push("data: one\n\n");   // the client sees this line now, no sooner
//   events->finish();                // ends the body
//   server.requests()                // what arrived, in order
class LoopbackServer {
public:
    using Reply = LoopbackReply;
    using Received = LoopbackRequest;

    // The body of a streamed answer, fed by the test; what is pushed before the client arrives
    // waits for it.
    class Stream {
    public:
        void push(std::string data);
        void finish();

    private:
        friend class LoopbackServer;
        bool next(std::string& data); // blocks until data, the end, or the server closing
        void close();
        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::deque<std::string> m_pending;
        bool m_finished = false;
    };

    LoopbackServer();
    // Serves https with this certificate and key (PEM files) instead.
    LoopbackServer(const std::filesystem::path& certificate, const std::filesystem::path& privateKey);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or https) followed by `path`.
    std::string url(const std::string& path) const;

    void reply(const std::string& path, Reply reply);
    void handle(const std::string& path, std::function<Reply(const Received&)> handler);
    void replyChunked(const std::string& path, std::vector<std::string> chunks, Reply head = {});
    std::shared_ptr<Stream> stream(const std::string& path, Reply head = {});

    std::vector<Received> requests() const;
    // What arrived, once at least `count` requests have (or a minute went by without them).
    std::vector<Received> requestsOnceThereAre(std::size_t count) const;

private:
    struct Route {
        std::function<Reply(const Received&)> handler;
        std::vector<std::string> chunks;
        std::shared_ptr<Stream> stream;
        bool chunked = false;
    };
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server, std::string scheme);
    void setRoute(const std::string& path, Route route);

    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme;
    int m_port = 0;
    std::thread m_listener;
    mutable std::mutex m_mutex;
    std::map<std::string, Route> m_routes;
    std::vector<Received> m_requests;
    mutable std::condition_variable m_requestArrived;
    std::vector<std::shared_ptr<Stream>> m_streams;
};

} // namespace tarvik::testing
