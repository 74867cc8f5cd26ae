// The device link's relay under flood: 1,024 rooms, each host sending 256 KiB messages as fast as
// it can to a guest that never reads. The server runs in a child process of its own, so its RSS
// is its alone; it should stay under 200 MB however long the flood lasts, and fall back when the
// sides leave. One address stands in for many clients here, so the per-address limits are lifted.

#include "TarvikBackend/BackendServer.hpp"
#include "TarvikKit/Link/PairingCode.hpp"

#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using Socket = websocket::stream<asio::ip::tcp::socket>;

// Measures the resident memory of a relay server in a forked child while this process plays all
// its clients. Each room gets a guest that never reads and a host whose finished write starts the
// next one. Two threads drive the writes while the benchmark thread sleeps and reads the child's
// figures from /proc. The child must stay alive until the last reading, so it is told to stop only
// after that.
constexpr int rooms = 1024;
constexpr std::size_t messageBytes = 256 * 1024;

// VmRSS and VmHWM of `pid`, in MB.
std::pair<double, double> memoryOf(pid_t pid)
{
    // If the status file can't be opened, the loop doesn't run and both figures stay 0.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    double rss = 0;
    double peak = 0;
    for (std::string line; std::getline(status, line);) {
        // The kernel gives these figures in kB: 204800 becomes 200.
        if (line.starts_with("VmRSS:"))
            rss = std::stod(line.substr(6)) / 1024;
        if (line.starts_with("VmHWM:"))
            peak = std::stod(line.substr(6)) / 1024;
    }
    return {rss, peak};
}

// Runs the server in a child process; its port comes back through a pipe.
pid_t startServer(std::uint16_t& port)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // SIGTERM is blocked before the server exists, so threads it starts inherit the mask and
        // the signal waits for sigwait. Unblocked, it would end the process before the data folder
        // is removed.
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stop, nullptr);
        tarvik::backend::BackendOptions options;
        // Port 0 lets the system pick a free port, which is then read back from the server.
        options.port = 0;
        options.dataFolder = std::filesystem::temp_directory_path() / ("link-bench-" + std::to_string(::getpid()));
        options.console = [](const std::string&) {};
        options.link.sidesPerClient = 1 << 20;
        options.link.joinsPerMinute = 1 << 20;
        {
            // The inner scope destroys the server before its data folder is deleted.
            tarvik::backend::BackendServer server(options);
            const std::uint16_t listening = server.port();
            [[maybe_unused]] const auto written = ::write(channel[1], &listening, sizeof listening);
            int received = 0;
            sigwait(&stop, &received);
        }
        std::filesystem::remove_all(options.dataFolder);
        ::_exit(0);
    }
    ::close(channel[1]);
    // Blocks until the child's server is constructed. With this side's write end closed, a child
    // that dies early ends the read instead of hanging it.
    [[maybe_unused]] const auto read = ::read(channel[0], &port, sizeof port);
    ::close(channel[0]);
    return child;
}

std::unique_ptr<Socket> join(asio::io_context& context, std::uint16_t port, int room, const char* side)
{
    const std::string_view alphabet = TarvikPairingCode::alphabet;
    std::string name;
    // Writes the room number in base alphabet size, lowest digit first, so rooms get different
    // names. With N letters, room N + 1 has the digits 1, 1, 0, 0.
    for (int digit = 0, rest = room; digit < 4; ++digit, rest /= static_cast<int>(alphabet.size()))
        name += alphabet[static_cast<std::size_t>(rest) % alphabet.size()];
    auto socket = std::make_unique<Socket>(context);
    socket->next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    socket->handshake("127.0.0.1", "/functions/v1/link?room=" + name + "&side=" + side);
    socket->binary(true);
    return socket;
}

// Keeps one write in flight per socket, as a WebSocket stream requires. Host and message are held
// by reference and must outlive the chain, which ends at the first write error.
void flood(Socket& host, const std::string& message)
{
    host.async_write(asio::buffer(message), [&host, &message](boost::beast::error_code error, std::size_t) {
        if (!error)
            flood(host, message);
    });
}

void BM_LinkRelayUnderFlood(benchmark::State& state)
{
    std::uint16_t port = 0;
    const pid_t server = startServer(port);
    // Baseline, taken before any client joins.
    const double idle = memoryOf(server).first;
    asio::io_context context;
    std::vector<std::unique_ptr<Socket>> guests;
    std::vector<std::unique_ptr<Socket>> hosts;
    for (int room = 0; room < rooms; ++room) {
        guests.push_back(join(context, port, room, "guest"));
        hosts.push_back(join(context, port, room, "host"));
    }
    const std::string message(messageBytes, 'x');
    for (auto& host : hosts)
        flood(*host, message);
    std::vector<std::thread> threads;
    // Handlers of different sockets may run in parallel, but each socket has a single chain of
    // writes, so no strand is used.
    for (int index = 0; index < 2; ++index)
        threads.emplace_back([&] { context.run(); });
    double peak = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::seconds(10));
        // VmHWM is the kernel's high-water mark, so one reading after the sleep also covers spikes
        // during it.
        peak = std::max(peak, memoryOf(server).second);
    }
    const double flooded = memoryOf(server).first;
    for (auto& socket : hosts)
        boost::beast::get_lowest_layer(*socket).close();
    for (auto& socket : guests)
        boost::beast::get_lowest_layer(*socket).close();
    // Makes run() return on both threads even if work is left, so the joins below can finish.
    context.stop();
    for (auto& thread : threads)
        thread.join();
    // Gives the server time to notice the closed sockets before its memory is read again.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double after = memoryOf(server).first;
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    state.counters["idle_rss_mb"] = idle;
    state.counters["flooded_rss_mb"] = flooded;
    state.counters["peak_rss_mb"] = peak;
    state.counters["after_rss_mb"] = after;
    state.counters["within_200mb"] = peak <= 200 ? 1 : 0;
}
// One pass is one ten-second flood. Real time is used because the benchmark thread mostly sleeps
// and its CPU time would say little.
BENCHMARK(BM_LinkRelayUnderFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
