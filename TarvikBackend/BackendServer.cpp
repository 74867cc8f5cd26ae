#include "TarvikBackend/BackendServer.hpp"

#include "TarvikBackend/Backend.hpp"
#include "TarvikBackend/HttpServer.hpp"
#include "TarvikBackend/InstallationKeys.hpp"
#include "TarvikBackend/ProviderRelay.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <iostream>
#include <thread>
#include <vector>

namespace tarvik::backend {

namespace asio = boost::asio;

namespace {

// Requests are answered on a pool of their own, so that the serving threads only move bytes: a
// burst of sign-ins or table reads waiting on the store never holds back the events of a stream.
constexpr int requestThreads = 4;
// Calls that wait on the world outside (fetching a page, sending mail) have their own pool, so a
// slow site cannot hold back the requests.
constexpr int blockingThreads = 4;

BackendOptions prepared(BackendOptions options)
{
    if (options.dataFolder.empty())
        options.dataFolder = BackendOptions::fromEnvironment().dataFolder;
    if (!options.console)
        options.console = [](const std::string& line) { std::cout << line << std::endl; };
    std::filesystem::create_directories(options.dataFolder);
    std::filesystem::permissions(options.dataFolder, std::filesystem::perms::owner_all);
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
          blocking(blockingThreads),
          relay(context),
          backend(options, keys, relay, [this](std::function<void()> job) { asio::post(blocking, std::move(job)); }),
          server(context, options.host, options.port,
                 {options.maxBodyBytes, options.maxHeaderBytes, options.readTimeout},
                 [this](ServerRequest request, ResponderPointer responder) {
                     asio::post(requests,
                                [this, request = std::move(request), responder = std::move(responder)]() mutable {
                                    backend.handle(std::move(request), std::move(responder));
                                });
                 })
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
        for (std::thread& thread : threads)
            thread.join();
        requests.join();
        blocking.join();
    }

    BackendOptions options;
    InstallationKeys keys;
    asio::io_context context;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    asio::thread_pool requests;
    asio::thread_pool blocking;
    ProviderRelay relay;
    Backend backend;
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

void BackendServer::stop()
{
    m_running->stop();
}

} // namespace tarvik::backend
