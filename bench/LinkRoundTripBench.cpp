// One message of the device link through the backend's relay and its answer back, beside a raw
// WebSocket message of the same size echoed through the same relay, in turns in one run. The link
// seals each frame, sends it on its own queue and opens it at the other end; the raw sockets only
// move the bytes, on the same WebSocket client. Reports the median round trip of each, the ratio
// (target: at most 2) and what the link adds. The server runs in this process and stops on every
// way out; every wait has a limit of its own.

#include "BenchSupport.hpp"
#include "TarvikBackend/BackendServer.hpp"
#include "TarvikKit/Link/LinkRelay.hpp"
#include "TarvikKit/Link/LinkSeal.hpp"
#include "TarvikPlatform/WebSocketClient.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tarvik::bench::median;

constexpr int warmUps = 20;
constexpr int roundTrips = 200;
constexpr std::chrono::seconds longestWait{10};
// A line of a command's output, the link's commonest message.
constexpr std::size_t textBytes = 200;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Counts what arrived, from whichever thread, and waits for the next count within the limit.
class Arrivals {
public:
    void add()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }
    void waitFor(int count, const char* what)
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, longestWait, [&] { return m_count >= count; }))
            throw std::runtime_error(std::string("gave up waiting for ") + what);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// A host and a guest paired through the relay; the guest answers every output with the same.
class LinkPair {
public:
    LinkPair(const std::string& endpoint, const TarvikPairingCode& code) : m_host(endpoint), m_guest(endpoint)
    {
        m_host.start(
            TarvikLinkRole::host, code, "This Computer", [this](TarvikLinkState state) { connected(state); },
            [this](TarvikLinkFrame frame) {
                if (frame.as<TarvikLinkFrame::Output>())
                    m_answers.add();
            });
        m_guest.start(
            TarvikLinkRole::guest, code, "Phone", [this](TarvikLinkState state) { connected(state); },
            [this](TarvikLinkFrame frame) {
                if (frame.as<TarvikLinkFrame::Output>())
                    m_guest.send(std::move(frame));
            });
        m_connections.waitFor(2, "the link to connect");
    }

    double roundTrip(const TarvikLinkFrame& frame)
    {
        const auto start = Clock::now();
        m_host.send(frame);
        m_answers.waitFor(++m_sent, "the link's answer");
        return milliseconds(Clock::now() - start);
    }

private:
    void connected(const TarvikLinkState& state)
    {
        if (state.isConnected())
            m_connections.add();
    }

    Arrivals m_connections;
    Arrivals m_answers;
    int m_sent = 0;
    TarvikLinkRelay m_host;
    TarvikLinkRelay m_guest;
};

// A host and a guest side in a room of their own, speaking raw WebSocket messages; the guest
// echoes each one.
class RawPair {
public:
    RawPair(const std::string& endpoint, const TarvikPairingCode& code)
    {
        tarvik::WebSocketClient::Handlers host;
        host.message = [this](std::string payload, bool binary) {
            if (binary)
                m_answers.add();
            else if (payload.find(R"("joined")") != std::string::npos)
                m_joined.add();
        };
        m_host.emplace(*TarvikLinkRelay::address(endpoint, code, TarvikLinkRole::host), host,
                       tarvik::WebSocketClient::Timeouts{}, 1 << 20);
        tarvik::WebSocketClient::Handlers guest;
        guest.message = [this](std::string payload, bool binary) {
            std::lock_guard lock(m_guestMutex);
            m_guest->send(std::move(payload), binary);
        };
        std::lock_guard lock(m_guestMutex);
        m_guest.emplace(*TarvikLinkRelay::address(endpoint, code, TarvikLinkRole::guest), guest,
                        tarvik::WebSocketClient::Timeouts{}, 1 << 20);
    }

    void waitForGuest() { m_joined.waitFor(1, "the raw guest to join"); }

    double roundTrip(const std::string& message)
    {
        const auto start = Clock::now();
        m_host->send(message, true);
        m_answers.waitFor(++m_sent, "the raw echo");
        return milliseconds(Clock::now() - start);
    }

private:
    Arrivals m_joined;
    Arrivals m_answers;
    int m_sent = 0;
    std::mutex m_guestMutex;
    // The guest last, so that it is closed first and stops echoing before the host goes.
    std::optional<tarvik::WebSocketClient> m_host;
    std::optional<tarvik::WebSocketClient> m_guest;
};

} // namespace

int main()
{
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       ("tarvik-link-round-trip-bench-" + std::to_string(getpid()));
    int status = 0;
    try {
        tarvik::backend::BackendOptions options;
        options.port = 0;
        options.dataFolder = home;
        options.console = [](const std::string&) {};
        tarvik::backend::BackendServer server(options);
        const std::string endpoint = "ws://127.0.0.1:" + std::to_string(server.port()) + "/functions/v1/link";

        const TarvikLinkFrame frame{TarvikLinkFrame::Output{std::string(textBytes, 'x')}};
        // The raw message is as long as the link's message on the wire: its kind byte and the sealed frame.
        const std::vector<std::uint8_t> someKey(32, 7);
        const std::string message(1 + TarvikLinkSeal::seal(frame, someKey, TarvikLinkRole::host, 0).size(), 'x');

        RawPair raw(endpoint, {"ABCD", "EFGH"});
        raw.waitForGuest();
        LinkPair link(endpoint, {"JKMN", "PQRS"});
        for (int run = 0; run < warmUps; ++run) {
            link.roundTrip(frame);
            raw.roundTrip(message);
        }
        std::vector<double> linked, rawOnes;
        for (int run = 0; run < roundTrips; ++run) {
            linked.push_back(link.roundTrip(frame));
            rawOnes.push_back(raw.roundTrip(message));
        }
        std::printf("device link round trip through the relay, %zu-byte messages, median of %d:\n", message.size(),
                    roundTrips);
        std::printf("  link %.3f ms, raw WebSocket %.3f ms, ratio %.2f (target <= 2), the link adds %.3f ms\n",
                    median(linked), median(rawOnes), median(linked) / median(rawOnes),
                    median(linked) - median(rawOnes));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "link round trip bench: %s\n", error.what());
        status = 1;
    }
    std::filesystem::remove_all(home);
    return status;
}
