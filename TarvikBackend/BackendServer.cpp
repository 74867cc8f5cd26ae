#include "TarvikBackend/BackendServer.hpp"

#include "TarvikBackend/Backend.hpp"
#include "TarvikBackend/HttpServer.hpp"
#include "TarvikBackend/InstallationKeys.hpp"
#include "TarvikBackend/LinkRooms.hpp"
#include "TarvikBackend/ProviderRelay.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <iostream>
#include <thread>
#include <vector>

namespace tarvik::backend {

namespace asio = boost::asio;

namespace {

// Requests are answered on a pool of their own, so that the serving threads only move bytes: a
// burst of sign-ins or table reads waiting on the store never holds back the events of a stream.
constexpr int requestThreads = 4;
// Calls that wait on the world outside have pools of their own, so that slow sites and sandboxes
// never hold back sign-in (whose mail has its own) or the requests.
constexpr int mailThreads = 2;
constexpr int waitingThreads = 8;

BackendOptions prepared(BackendOptions options)
{
    namespace fs = std::filesystem;
    if (options.dataFolder.empty())
        options.dataFolder = BackendOptions::fromEnvironment().dataFolder;
    if (!options.console)
        options.console = [](const std::string& line) { std::cout << line << std::endl; };
    const fs::path& folder = options.dataFolder;
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        return options;
    }
    // A folder the person made is theirs to set up: it is never changed, but one that others can
    // write would let them replace the keys and the database.
    const fs::file_status status = fs::status(folder);
    if (!fs::is_directory(status))
        throw std::runtime_error("The data folder " + folder.string() + " is not a folder.");
    if ((status.permissions() & (fs::perms::group_write | fs::perms::others_write)) != fs::perms::none)
        throw std::runtime_error("The data folder " + folder.string() +
                                 " can be written by other users of this computer, who could replace its keys and "
                                 "database. Make it private (chmod 700 " +
                                 folder.string() + ") or choose another folder with --data.");
    return options;
}

// "http://<host>:<port>"
std::string address(const std::string& host, std::uint16_t port)
{
    return "http://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

} // namespace

struct BackendServer::Running {
    explicit Running(BackendOptions givenOptions)
        : options(prepared(std::move(givenOptions))),
          keys(InstallationKeys::loadOrCreate(options.dataFolder)),
          context(options.threads),
          work(asio::make_work_guard(context)),
          requests(requestThreads),
          mail(mailThreads),
          waiting(waitingThreads),
          backend(options, keys, relay,
                  {.mail = [this](std::function<void()> job) { asio::post(mail, std::move(job)); },
                   .waiting = [this](std::function<void()> job) { asio::post(waiting, std::move(job)); },
                   .store = [this](std::function<void()> job) { asio::post(requests, std::move(job)); }}),
          rooms(options.link, *options.clock, options.console),
          server(
              context, options.host, options.port,
              {options.maxBodyBytes,
               {{"/functions/v1/build", options.maxBuildBodyBytes},
                {"/rest/v1/shared_apps", std::max(options.maxBodyBytes, SharedApps::maxRequestBytes)}},
               options.maxHeaderBytes,
               options.readTimeout,
               connectionsWithinDescriptorLimit(),
               options.answerBytesInFlight,
               options.writeTimeout},
              [this](ServerRequest request, ResponderPointer responder) {
                  asio::post(requests,
                             [this, request = std::move(request), responder = std::move(responder)]() mutable {
                                 backend.handle(std::move(request), std::move(responder));
                             });
              },
              options.console, rooms.upgrades())
    {
        backend.setOwnOrigin(address(options.host, server.port()));
        for (int index = 0; index < options.threads; ++index)
            threads.emplace_back([this] { context.run(); });
    }

    void stop()
    {
        if (stopped)
            return;
        stopped = true;
        server.close();
        work.reset();
        context.stop();
        // Requests still queued are dropped, not answered one by one: under a flood the queue
        // alone would hold the stop for minutes. What runs already finishes, so that every write
        // to the store is whole.
        requests.stop();
        mail.stop();
        waiting.stop();
        for (std::thread& thread : threads)
            thread.join();
        requests.join();
        mail.join();
        waiting.join();
    }

    BackendOptions options;
    InstallationKeys keys;
    asio::io_context context;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    asio::thread_pool requests;
    asio::thread_pool mail;
    asio::thread_pool waiting;
    ProviderRelay relay;
    Backend backend;
    LinkRooms rooms;
    HttpServer server;
    std::vector<std::thread> threads;
    bool stopped = false;
};

BackendServer::BackendServer(BackendOptions options) : m_running(std::make_unique<Running>(std::move(options)))
{}

BackendServer::~BackendServer()
{
    m_running->stop();
}

std::uint16_t BackendServer::port() const
{
    return m_running->server.port();
}

std::string BackendServer::url() const
{
    return address(m_running->options.host, port());
}

const std::string& BackendServer::publishableKey() const
{
    return m_running->keys.publishableKey;
}

std::size_t BackendServer::linkHeldBytes() const
{
    return m_running->rooms.heldBytes();
}

std::size_t BackendServer::linkHeldBytesOnceAtMost(std::size_t bytes, std::chrono::milliseconds limit) const
{
    return m_running->rooms.heldBytesOnceAtMost(bytes, limit);
}

void BackendServer::stop()
{
    m_running->stop();
}

} // namespace tarvik::backend
