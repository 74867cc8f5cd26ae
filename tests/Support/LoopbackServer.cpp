/*
 * Runs a cpp-httplib server on a loopback port and answers every request through one dispatch
 * function, which records the request and then looks its path up in a table that tests fill. A
 * table entry gives the head of the answer through its handler, and the body comes from that
 * reply, from a fixed list of chunks or from a Stream the test feeds. Requests, routes and the
 * list of streams are shared between test and server threads under the server's mutex, while each
 * Stream has its own. Shutting down closes the streams first, then stops the server and joins its
 * thread.
 */
#include "LoopbackServer.hpp" // the support library sees its own folder only through this path

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace tarvik::testing {
namespace {

std::string lowerCased(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can give.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Entries the server library adds to a request's headers itself; no client sent them.
bool isServerNote(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

} // namespace

std::string LoopbackRequest::header(const std::string& name) const
{
    // Dispatch stores header names in lower case, so lowering the asked name too makes
    // "Content-Type" find "content-type".
    auto found = headers.find(lowerCased(name));
    return found == headers.end() ? std::string() : found->second;
}

void LoopbackServer::Stream::push(std::string data)
{
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(data));
    }
    m_changed.notify_all();
}

void LoopbackServer::Stream::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
}

// Called on a server thread for each piece of the body. It sleeps until there is data or the
// stream has ended, and false means the body is over.
bool LoopbackServer::Stream::next(std::string& data)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_pending.empty() || m_finished; });
    // Being finished is not enough to stop: pieces pushed before finish() are still handed out,
    // and only an empty queue ends the body.
    if (m_pending.empty())
        return false;
    data = std::move(m_pending.front());
    m_pending.pop_front();
    return true;
}

// Unlike finish(), this drops what is still queued, so a reader gets false from its next call
// instead of sending the rest.
void LoopbackServer::Stream::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_pending.clear();
    }
    m_changed.notify_all();
}

LoopbackServer::LoopbackServer() : LoopbackServer(std::make_unique<httplib::Server>(), "http")
{}

LoopbackServer::LoopbackServer(const std::filesystem::path& certificate, const std::filesystem::path& privateKey)
    : LoopbackServer(std::make_unique<httplib::SSLServer>(certificate.c_str(), privateKey.c_str()), "https")
{}

LoopbackServer::LoopbackServer(std::unique_ptr<httplib::Server> server, std::string scheme)
    : m_server(std::move(server)), m_scheme(std::move(scheme))
{
    // For https this fails when the certificate or key cannot be loaded, for instance.
    if (!m_server->is_valid())
        throw std::runtime_error("the loopback server could not be set up");
    auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
        // The target keeps the query while routes are looked up by path alone: "/a?b=1" is
        // recorded whole but answered by the route "/a".
        Received received{request.method, request.target, {}, request.body};
        for (const auto& [name, value] : request.headers) {
            if (!isServerNote(name))
                received.headers.emplace(lowerCased(name), value);
        }
        Route route;
        {
            // The lock covers recording and lookup only. The handler runs after it is released, so
            // it may itself call requests() or register a route without deadlock.
            std::lock_guard lock(m_mutex);
            // Recorded before the lookup, so requests that end in 404 are listed too.
            m_requests.push_back(received);
            m_requestArrived.notify_all();
            auto found = m_routes.find(request.path);
            if (found == m_routes.end()) {
                response.status = 404;
                return;
            }
            // A copy, so that registering the path again meanwhile does not change the answer
            // being given.
            route = found->second;
        }
        Reply head = route.handler(received);
        response.status = head.status;
        for (const auto& [name, value] : head.headers)
            response.set_header(name, value);
        if (!route.chunked) {
            response.set_content(head.body, head.contentType);
        } else if (route.stream) {
            // The library calls this provider again and again until done() is called. Each call
            // may block in next(), which holds one server thread until the test pushes or
            // finishes.
            response.set_chunked_content_provider(head.contentType,
                                                  [stream = route.stream](std::size_t, httplib::DataSink& sink) {
                                                      std::string data;
                                                      if (stream->next(data))
                                                          return sink.write(data.data(), data.size());
                                                      sink.done();
                                                      return true;
                                                  });
        } else {
            // The provider is kept as a copyable function, so the list and the position sit behind
            // shared pointers that its copies have in common. Both are made per request, so each
            // client starts at the first chunk. With two chunks, the first two calls write them
            // and the third ends the body.
            auto chunks = std::make_shared<std::vector<std::string>>(std::move(route.chunks));
            auto sent = std::make_shared<std::size_t>(0);
            response.set_chunked_content_provider(head.contentType,
                                                  [chunks, sent](std::size_t, httplib::DataSink& sink) {
                                                      if (*sent < chunks->size()) {
                                                          const std::string& chunk = (*chunks)[(*sent)++];
                                                          return sink.write(chunk.data(), chunk.size());
                                                      }
                                                      sink.done();
                                                      return true;
                                                  });
        }
    };
    m_server->Get(".*", dispatch);
    m_server->Post(".*", dispatch);
    m_server->Put(".*", dispatch);
    m_server->Patch(".*", dispatch);
    m_server->Delete(".*", dispatch);
    m_server->Options(".*", dispatch);

    // Binding happens before the thread starts, so the port is known and url() is usable once the
    // constructor returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the loopback server could not bind");
    m_listener = std::thread([this] { m_server->listen_after_bind(); });
    // Connections queue on the bound socket already; this only makes sure that stop() in the
    // destructor finds the loop running (it ignores a server that has not started yet).
    while (!m_server->is_running())
        std::this_thread::yield();
}

LoopbackServer::~LoopbackServer()
{
    {
        // Must come before stop() and join(): a server thread waiting in next() would otherwise
        // never return, and the join would hang.
        std::lock_guard lock(m_mutex);
        for (const auto& stream : m_streams)
            stream->close();
    }
    m_server->stop();
    m_listener.join();
}

std::string LoopbackServer::url(const std::string& path) const
{
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackServer::setRoute(const std::string& path, Route route)
{
    std::lock_guard lock(m_mutex);
    // Kept apart from the routes, so that a stream whose path is registered anew can still be
    // closed by the destructor.
    if (route.stream)
        m_streams.push_back(route.stream);
    m_routes[path] = std::move(route);
}

void LoopbackServer::reply(const std::string& path, Reply reply)
{
    handle(path, [reply = std::move(reply)](const Received&) { return reply; });
}

void LoopbackServer::handle(const std::string& path, std::function<Reply(const Received&)> handler)
{
    setRoute(path, Route{std::move(handler), {}, nullptr, false});
}

void LoopbackServer::replyChunked(const std::string& path, std::vector<std::string> chunks, Reply head)
{
    setRoute(path, Route{[head = std::move(head)](const Received&) { return head; }, std::move(chunks), nullptr, true});
}

std::shared_ptr<LoopbackServer::Stream> LoopbackServer::stream(const std::string& path, Reply head)
{
    auto stream = std::make_shared<Stream>();
    // A chunked route with a stream set makes dispatch read from the stream and ignore the empty
    // chunk list.
    setRoute(path, Route{[head = std::move(head)](const Received&) { return head; }, {}, stream, true});
    return stream;
}

std::vector<LoopbackServer::Received> LoopbackServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<LoopbackServer::Received> LoopbackServer::requestsOnceThereAre(std::size_t count) const
{
    std::unique_lock lock(m_mutex);
    // The result of the wait is dropped, so after a timeout the list is shorter than `count` and
    // the caller has to check its size.
    m_requestArrived.wait_for(lock, std::chrono::minutes(1), [&] { return m_requests.size() >= count; });
    return m_requests;
}

} // namespace tarvik::testing
