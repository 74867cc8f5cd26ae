// The cloud computer of tarvik-backend (run in this process, on loopback): the time to create a
// sandbox and run its first command, and the round trip of one exec, each beside the same command
// started with a plain posix_spawn (and, for reference, with the platform's process runner, whole
// and ending with its program). Medians; the targets are create < 1 s and an exec round trip
// < 20 ms above the plain spawn.

#include "BenchSupport.hpp"
#include "TarvikBackend/BackendServer.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The create figure is therefore a median of five samples, and the exec figure a median of fifty.
constexpr int sandboxesMade = 5;
constexpr int roundTrips = 50;
const std::string benchCommand = "echo hello";

// The command with posix_spawn, its output read through a pipe to its end.
void plainSpawn()
{
    // Both ends are close-on-exec, so the new program keeps only the copy that adddup2 places on
    // its standard output; a duplicated descriptor does not inherit the flag.
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // The argument and environment arrays must end in a null pointer. The environment holds just
    // PATH, with the same value the process runner is given, so both start bash alike.
    const char* arguments[] = {"/bin/bash", "-c", benchCommand.c_str(), nullptr};
    const char* environment[] = {"PATH=/usr/bin:/bin", nullptr};
    pid_t pid = 0;
    // posix_spawn returns its error number directly instead of setting errno, so zero means that a
    // child exists.
    const int failed = ::posix_spawn(&pid, arguments[0], &actions, nullptr, const_cast<char**>(arguments),
                                     const_cast<char**>(environment));
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    char buffer[256];
    // The loop stops at end of file, which can arrive only because the parent closed its own write
    // end just above; left open, that end would keep read waiting forever.
    while (::read(output[0], buffer, sizeof buffer) > 0) {}
    ::close(output[0]);
    // The pid is meaningful only after a successful spawn. Waiting reaps the child and makes the
    // measured time include its exit.
    if (failed == 0)
        ::waitpid(pid, nullptr, 0);
}

// Uses the steady clock, which adjustments of the system time do not move, and returns fractional
// milliseconds. What the work returns is dropped, so callers pass results out through captures.
template <typename Work>
double elapsedMs(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sends requests to the computer function as one signed-in user, through one client kept for all
// calls. It holds the server by reference, so the server must outlive it.
class ComputerCaller {
public:
    ComputerCaller(const tarvik::backend::BackendServer& server, std::string token)
        : m_server(server), m_token(std::move(token))
    {}

    tarvik::json::Value call(const tarvik::json::Value& request)
    {
        const auto answer = m_client.send({.method = "POST",
                                           .url = m_server.url() + "/functions/v1/computer",
                                           .headers = {{"apikey", m_server.publishableKey()},
                                                       {"Authorization", "Bearer " + m_token},
                                                       {"content-type", "application/json"}},
                                           .body = tarvik::json::dump(request)});
        // Stored before the body is parsed, so status() tells of the latest answer even if its
        // body turns out not to be JSON.
        m_status = answer.status;
        return tarvik::json::parse(answer.body);
    }
    int status() const { return m_status; }

private:
    const tarvik::backend::BackendServer& m_server;
    std::string m_token;
    tarvik::http::CurlHttpClient m_client;
    int m_status = 0;
};

} // namespace

int main()
{
    // The process id in the name keeps two runs at the same time out of each other's data.
    const auto home = std::filesystem::temp_directory_path() / ("tarvik-computer-bench-" + std::to_string(getpid()));
    // The console callback captures this mutex and the line by reference, so both are declared
    // before the server and outlive it. The lock is needed because the callback may run on a
    // server thread while sign-in reads the line.
    std::mutex consoleMutex;
    std::string lastLine;
    tarvik::backend::BackendOptions options;
    // Port 0 lets the system pick a free port, so requests must take their address from
    // server.url().
    options.port = 0;
    options.dataFolder = home / "data";
    options.console = [&](const std::string& line) {
        std::lock_guard lock(consoleMutex);
        lastLine = line;
    };
    // The block below ends the server's life before its data folder is deleted at the end of main.
    int result = 0;
    {
        tarvik::backend::BackendServer server(options);
        tarvik::http::CurlHttpClient client;
        ComputerCaller computer(server, tarvik::bench::signInToBackend(
                                            client, server.url(), server.publishableKey(), "bench@example.org", [&] {
                                                std::lock_guard lock(consoleMutex);
                                                // Takes the last word of the latest console line:
                                                // "code 1234" gives "1234". In a line without a
                                                // space, rfind returns npos, adding 1 wraps to 0,
                                                // and the whole line is returned.
                                                return lastLine.substr(lastLine.rfind(' ') + 1);
                                            }));

        // Each measure alternates with its peer, one run of each in turn, so both see the same load.
        const auto runnerRun = [](bool contained) {
            tarvik::Process::Options options;
            options.arguments = {"/bin/bash", "-c", benchCommand};
            options.environment = {{"PATH", "/usr/bin:/bin"}};
            options.contained = contained;
            tarvik::Process::run(options);
        };
        std::vector<double> direct;
        // Index 0 holds the contained runs and index 1 those that end with their program.
        std::vector<double> runner[2];
        for (int run = 0; run < roundTrips; ++run) {
            direct.push_back(elapsedMs(plainSpawn));
            runner[0].push_back(elapsedMs([&] { runnerRun(true); }));
            runner[1].push_back(elapsedMs([&] { runnerRun(false); }));
        }

        std::vector<double> created;
        std::vector<double> createdPeer;
        std::vector<double> exec;
        std::vector<double> execPeer;
        std::string sandbox;
        // Runs up to five times, with at most one sandbox in use at a time, since each is killed
        // before the next is made.
        for (int made = 0; made < sandboxesMade && result == 0; ++made) {
            created.push_back(elapsedMs([&] {
                // A missing sandboxID reads as an empty string. The exec is then skipped, and the
                // status kept by the caller is still that of the create, which the message below
                // prints.
                sandbox = computer.call({{"verb", "create"}}).value("sandboxID", "");
                if (!sandbox.empty())
                    computer.call({{"verb", "exec"}, {"sandbox", sandbox}, {"body", {{"command", benchCommand}}}});
            }));
            createdPeer.push_back(elapsedMs(plainSpawn));
            if (sandbox.empty()) {
                std::printf("computer: no sandbox could be made here (HTTP %d); nothing measured\n", computer.status());
                // A 503 is taken to mean that this machine cannot offer sandboxes, so the program
                // still exits with 0; another status makes it 1. As the result may stay 0, the
                // loop needs the break as well.
                result = computer.status() == 503 ? 0 : 1;
                break;
            }
            // Round trips are measured in the last sandbox only, before it is killed, and after
            // its first command has already run, so start-up costs stay in the create figure.
            if (made + 1 == sandboxesMade) {
                for (int run = 0; run < roundTrips; ++run) {
                    exec.push_back(elapsedMs([&] {
                        computer.call({{"verb", "exec"}, {"sandbox", sandbox}, {"body", {{"command", benchCommand}}}});
                    }));
                    execPeer.push_back(elapsedMs(plainSpawn));
                }
            }
            computer.call({{"verb", "kill"}, {"sandbox", sandbox}});
        }
        // Filled only when the last sandbox was reached, so a run that broke off early prints no
        // medians, even if some sandboxes had been timed.
        if (!exec.empty()) {
            const double directMs = tarvik::bench::median(direct);
            const double createMs = tarvik::bench::median(created);
            const double createPeerMs = tarvik::bench::median(createdPeer);
            const double execMs = tarvik::bench::median(exec);
            const double execPeerMs = tarvik::bench::median(execPeer);
            std::printf("computer: \"%s\", medians\n", benchCommand.c_str());
            std::printf("  plain posix_spawn: %.2f ms\n", directMs);
            std::printf("  process runner, contained: %.2f ms; ending with its program: %.2f ms\n",
                        tarvik::bench::median(runner[0]), tarvik::bench::median(runner[1]));
            std::printf("  create and first command: %.1f ms (target < 1000 ms), %.1fx the plain spawn beside it\n",
                        createMs, createMs / createPeerMs);
            // Gives the difference as well as the ratio: an exec of 9.5 ms beside a spawn of 2 ms
            // reads 7.50 ms above and 4.75x. The target applies to the difference.
            std::printf(
                "  exec round trip: %.2f ms, %.2f ms above the plain spawn beside it (%.2f ms; target < 20 ms), "
                "%.2fx\n",
                execMs, execMs - execPeerMs, execPeerMs, execMs / execPeerMs);
        }
    }
    std::filesystem::remove_all(home);
    return result;
}
