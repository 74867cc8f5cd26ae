#include "Support/TempFolder.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UniqueFd.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::testing {
namespace {

// tarvik-backend run as its own process on a data folder, as a person or a bench starts it; its
// address and key are read from what it prints. Stopping the run sends SIGTERM and, only if the
// server is still there `grace` later, SIGKILL.
class RunningBackend {
public:
    RunningBackend(const std::filesystem::path& data, std::chrono::seconds grace,
                   std::map<std::string, std::string> environment = {})
    {
        Process::Options options;
        options.arguments = {TARVIK_BACKEND, "--port", "0", "--data", data.string()};
        options.environment = std::move(environment);
        options.environment["PATH"] = "/usr/bin:/bin";
        options.environment["HOME"] = data.parent_path().string();
        options.grace = grace;
        options.timeout = std::chrono::seconds(300);
        options.onOutput = [this](std::string_view chunk) {
            const std::lock_guard lock(m_mutex);
            m_printed += chunk;
            m_changed.notify_all();
        };
        m_run = std::jthread([this, options](std::stop_token stop) {
            Process::Result result = Process::run(options, stop);
            const std::lock_guard lock(m_mutex);
            m_result = result;
            m_changed.notify_all();
        });
    }

    // Its address and publishable key once it listens; nothing when it never does.
    std::optional<std::pair<std::string, std::string>> listening()
    {
        std::unique_lock lock(m_mutex);
        const auto field = [&](std::string_view label) -> std::optional<std::string> {
            const auto at = m_printed.find(label);
            const auto end = at == std::string::npos ? at : m_printed.find('\n', at);
            if (end == std::string::npos)
                return std::nullopt;
            return m_printed.substr(at + label.size(), end - at - label.size());
        };
        m_changed.wait_for(lock, std::chrono::seconds(120),
                           [&] { return m_result || field("Publishable key: ").has_value(); });
        const auto url = field("listening on ");
        const auto key = field("Publishable key: ");
        if (!url || !key)
            return std::nullopt;
        return std::pair(*url, *key);
    }

    Process::Result stop()
    {
        m_run.request_stop();
        m_run.join();
        return *m_result;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_printed;
    std::optional<Process::Result> m_result;
    std::jthread m_run;
};

http::Request keyedRequest(const std::string& method, const std::string& url, const std::string& key,
                           const std::string& path, std::string body = {})
{
    http::Request request{.method = method,
                          .url = url + path,
                          .headers = {{"apikey", key}, {"Authorization", "Bearer " + key}},
                          .body = std::move(body)};
    if (!request.body.empty()) {
        request.headers.push_back({"content-type", "application/json"});
        request.headers.push_back({"Prefer", "resolution=merge-duplicates,return=minimal"});
    }
    request.timeout = std::chrono::seconds(30);
    return request;
}

} // namespace

// A mail server that takes connections and never says a word: each code sent to it holds a mail
// thread of the server until the mail transfer gives up.
class SilentMailServer {
public:
    SilentMailServer() : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_socket.get(), 64) != 0 ||
            ::getsockname(m_socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback socket");
        m_port = ntohs(address.sin_port);
    }

    std::string url() const { return "smtp://127.0.0.1:" + std::to_string(m_port); }

    // Waits for the next sender and keeps its connection open, unanswered; false when none came.
    bool holdNext()
    {
        pollfd waiting{m_socket.get(), POLLIN, 0};
        if (::poll(&waiting, 1, 60'000) != 1)
            return false;
        m_held.emplace_back(::accept4(m_socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
        return m_held.back().get() >= 0;
    }

private:
    UniqueFd m_socket;
    std::uint16_t m_port = 0;
    std::vector<UniqueFd> m_held;
};

// A server under a flood of writes, with sign-in codes waiting on a mail server that never
// answers, ends on SIGTERM by itself long before the kill that would follow, and every write it
// answered is in its store when it starts again.
TEST(BackendShutdown, SigtermDuringAFloodEndsTheServerWithItsDataWhole)
{
    const TempFolder folder;
    const auto data = folder.path() / "data";
    constexpr auto grace = std::chrono::seconds(20);
    SilentMailServer mail;
    RunningBackend backend(data, grace, {{"TARVIK_SMTP_URL", mail.url()}});
    const auto address = backend.listening();
    ASSERT_TRUE(address);
    // Named rather than bound: a lambda cannot capture a structured binding in every compiler.
    const std::string& url = address->first;
    const std::string& key = address->second;

    // More codes asked for than the server has mail threads: the rest wait in its queue.
    std::vector<std::jthread> asking;
    for (int person = 0; person < 12; ++person)
        asking.emplace_back([&, person] {
            http::CurlHttpClient client;
            const json::Value body{{"email", "person" + std::to_string(person) + "@example.org"}};
            try {
                client.send(keyedRequest("POST", url, key, "/auth/v1/otp", json::dump(body)));
            } catch (const std::exception&) {}
        });
    ASSERT_TRUE(mail.holdNext());
    ASSERT_TRUE(mail.holdNext());

    constexpr int writers = 8;
    std::mutex mutex;
    std::condition_variable progressed;
    std::vector<std::set<std::string>> answered(writers);
    std::size_t answeredInAll = 0;
    std::atomic<bool> flooding = true;
    std::vector<std::string> shares;
    for (int writer = 0; writer < writers; ++writer)
        shares.push_back(Uuid::random().string());
    std::vector<std::jthread> flood;
    for (int writer = 0; writer < writers; ++writer)
        flood.emplace_back([&, writer] {
            http::CurlHttpClient client;
            while (flooding) {
                const std::string row = Uuid::random().string();
                const json::Value written{{"share_id", shares[writer]},
                                          {"row_id", row},
                                          {"fields", {{"item", row}}},
                                          {"deleted", false},
                                          {"updated_at", "2026-12-15T10:00:00Z"}};
                try {
                    if (client.send(keyedRequest("POST", url, key, "/rest/v1/collection_rows", json::dump(written)))
                            .status != 201)
                        continue;
                } catch (const std::exception&) {
                    continue;
                }
                const std::lock_guard lock(mutex);
                answered[writer].insert(text::lowercased(row));
                ++answeredInAll;
                progressed.notify_all();
            }
        });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(progressed.wait_for(lock, std::chrono::seconds(120), [&] { return answeredInAll >= 200; }));
    }

    const Process::Result ended = backend.stop();
    flooding = false;
    flood.clear();
    asking.clear();
    EXPECT_TRUE(ended.exitedNormally()) << "still running " << grace.count() << " s after SIGTERM, ended by signal "
                                        << ended.signal;
    EXPECT_EQ(ended.exitCode, 0);

    RunningBackend again(data, grace);
    const auto restarted = again.listening();
    ASSERT_TRUE(restarted);
    http::CurlHttpClient client;
    for (int writer = 0; writer < writers; ++writer) {
        const auto read = client.send(
            keyedRequest("GET", restarted->first, restarted->second,
                         "/rest/v1/collection_rows?share_id=eq." + shares[writer] + "&select=row_id"));
        ASSERT_EQ(read.status, 200) << read.body;
        std::set<std::string> stored;
        for (const auto& each : json::parse(read.body))
            stored.insert(text::lowercased(each.at("row_id").get<std::string>()));
        for (const std::string& row : answered[writer])
            EXPECT_TRUE(stored.count(row)) << row << " was answered, not kept";
    }
    const Process::Result quiet = again.stop();
    EXPECT_TRUE(quiet.exitedNormally());
}

} // namespace tarvik::testing
