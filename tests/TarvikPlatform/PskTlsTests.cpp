#include "TarvikPlatform/PskTls.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

namespace {

using tarvik::PskTlsConnection;

constexpr std::size_t pskFrameSize = 16 * 1024;
constexpr std::size_t pskFrameCount = 5000;

// Frame `index` of the burst: its number in front, so that a lost, doubled or swapped frame shows.
std::string pskFrame(std::size_t index)
{
    std::string frame(pskFrameSize, '.');
    char number[16];
    const int length = std::snprintf(number, sizeof number, "%08zu", index);
    frame.replace(0, static_cast<std::size_t>(length), number);
    return frame;
}

// One end's receiving side: checks each piece against the burst as it comes, keeping nothing.
struct PskBurstReader {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t received = 0;
    std::optional<std::size_t> firstWrongByte;
    std::optional<std::optional<std::string>> closed;
    std::string expected;

    void take(const std::string& bytes)
    {
        std::lock_guard lock(mutex);
        std::size_t at = 0;
        while (at < bytes.size() && !firstWrongByte) {
            const std::size_t index = received / pskFrameSize;
            const std::size_t within = received % pskFrameSize;
            if (within == 0 || expected.empty())
                expected = pskFrame(index);
            const std::size_t length = std::min(bytes.size() - at, pskFrameSize - within);
            if (index >= pskFrameCount || std::memcmp(bytes.data() + at, expected.data() + within, length) != 0)
                firstWrongByte = received;
            received += length;
            at += length;
        }
        changed.notify_all();
    }
    void end(std::optional<std::string> reason)
    {
        std::lock_guard lock(mutex);
        closed = std::move(reason);
        changed.notify_all();
    }
    // Until the whole burst, a wrong byte or the end of the connection.
    void wait()
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::minutes(2),
                         [&] { return received >= pskFrameSize * pskFrameCount || firstWrongByte || closed; });
    }
    PskTlsConnection::Handlers handlers()
    {
        return {[this](std::string bytes) { take(bytes); },
                [this](std::optional<std::string> reason) { end(std::move(reason)); }};
    }
};

TEST(PskTls, ABurstEachWayArrivesWholeAndInOrder)
{
    std::mutex acceptedMutex;
    std::condition_variable acceptedChanged;
    tarvik::UniqueFd accepted;
    tarvik::TcpListener listener("127.0.0.1", 0, [&](tarvik::UniqueFd socket) {
        std::lock_guard lock(acceptedMutex);
        accepted = std::move(socket);
        acceptedChanged.notify_all();
    });
    auto clientSocket = tarvik::connectTcp("127.0.0.1", listener.port(), std::chrono::seconds(10));
    {
        std::unique_lock lock(acceptedMutex);
        ASSERT_TRUE(acceptedChanged.wait_for(lock, std::chrono::seconds(10), [&] { return bool(accepted); }));
    }
    const PskTlsConnection::Opening sameKey = [](const PskTlsConnection::Plain&, std::string&) {
        return std::optional<tarvik::Bytes>(tarvik::Bytes(32, 7));
    };
    PskBurstReader serverSide;
    PskBurstReader clientSide;
    PskTlsConnection server(std::move(accepted), PskTlsConnection::Side::server, "burst", sameKey,
                            serverSide.handlers(), std::chrono::seconds(10));
    PskTlsConnection client(std::move(clientSocket), PskTlsConnection::Side::client, "burst", sameKey,
                            clientSide.handlers(), std::chrono::seconds(10));

    // Far more than the sockets hold, queued faster than the peer reads: writes stall and resume
    // while more is queued behind them.
    for (std::size_t index = 0; index < pskFrameCount; ++index) {
        server.send(pskFrame(index));
        client.send(pskFrame(index));
    }
    for (PskBurstReader* side : {&serverSide, &clientSide}) {
        side->wait();
        std::lock_guard lock(side->mutex);
        EXPECT_EQ(side->firstWrongByte, std::nullopt);
        EXPECT_EQ(side->received, pskFrameSize * pskFrameCount);
        EXPECT_EQ(side->closed, std::nullopt) << "nothing failed: " << side->closed->value_or("closed cleanly");
    }
}

} // namespace
