// Build streams through tarvik-backend (run as a child process) to a loopback provider that
// streams a recorded chat-completions answer, one event every 20 ms: 1, 50 and then 500 at once.
// Each event carries the moment the provider sent it, so every client sees how late it arrives;
// the same streams are also sent to the provider directly, in turns with those through the server
// (direct, relayed, three times over) so that both see the same load, and the difference is what
// the server adds. The clients, the provider and the server share this machine, so the smaller rounds show
// what one event costs and the largest what the machine's cores can carry.
// Reports errors, added latency per event (p50, p99), and the server's peak RSS and threads. A last
// round of 500 mixes builds the provider refuses among charged ones and compares the time to their
// first event, since a charged build waits for its credits and a refused one only for the provider.
// Before the streams, a shared app's document of 1 MiB is fetched by its code in turns with a
// person's chat row of the same size read by its id (medians; target: the fetch ≤ 2× the read).

#include "BenchSupport.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/ExecutablePath.hpp"
#include "TarvikPlatform/Json.hpp"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int rounds[] = {1, 50, 500};
constexpr int mostStreams = 500;
constexpr int eventsPerStream = 20;
constexpr auto eventPause = std::chrono::milliseconds(20);
constexpr int accounts = 12;
constexpr int turns = 3;             // batches of each kind per round, alternating
constexpr int startingCredits = 600; // per account, enough for every round
constexpr int refusedEvery = 5;      // in the mixed round, one build in five is refused

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Tally {
    std::mutex mutex;
    std::vector<double> delaysMs;
    // From sending the request to its first line, for streams served and refused.
    std::vector<double> firstServedMs;
    std::vector<double> firstRefusedMs;
    std::atomic<int> errors{0};
};

// One streamed request; every event's delay since the provider sent it goes into the tally. A
// request the provider is meant to refuse must come back with its refusal.
void runStream(const tarvik::http::Request& request, Tally& tally)
{
    const bool refusal = request.body.find("refuse me") != std::string::npos;
    tarvik::http::CurlHttpClient client;
    std::vector<double> delays;
    bool done = false;
    const std::int64_t started = steadyNanoseconds();
    double firstMs = -1;
    try {
        const auto head = client.stream(
            request,
            {.onHead = {}, .onChunk = {}, .onLine = [&](std::string_view line) {
                 if (firstMs < 0)
                     firstMs = (steadyNanoseconds() - started) / 1e6;
                 const auto at = line.find("\"sent\":");
                 if (line == "data: [DONE]")
                     done = true;
                 else if (at != std::string_view::npos)
                     delays.push_back((steadyNanoseconds() - std::stoll(std::string(line.substr(at + 7)))) / 1e6);
             }});
        if (refusal ? head.status != 429 : (head.status != 200 || !done || delays.size() != eventsPerStream))
            ++tally.errors;
    } catch (const std::exception&) {
        ++tally.errors;
    }
    std::lock_guard lock(tally.mutex);
    tally.delaysMs.insert(tally.delaysMs.end(), delays.begin(), delays.end());
    if (firstMs >= 0)
        (refusal ? tally.firstRefusedMs : tally.firstServedMs).push_back(firstMs);
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

constexpr int documentReads = 50;
// Just under 1 MiB: a chat row is sent whole in one request, which the server bounds at 1 MiB.
constexpr std::size_t documentPayloadBytes = (std::size_t(1) << 20) - 1024;

// Stores the two rows, then reads each in turn so that both see the same load; prints the medians
// and answers whether every request did what it should.
bool compareDocumentReads(tarvik::http::CurlHttpClient& client, const std::string& address, const std::string& key,
                          const std::string& token)
{
    using tarvik::json::Value;
    const std::string payload(documentPayloadBytes, 'x');
    // A share code as the application makes them: eight of its letters and digits (no I, L, O or U).
    const std::string code = "BENCHDC1";
    const std::string chatID = "00000000-0000-4000-8000-00000000b001";
    const auto request = [&](std::string method, std::string path, const std::string& bearer, std::string body,
                             std::string prefer) {
        tarvik::http::Request made{.method = std::move(method),
                                   .url = address + path,
                                   .headers = {{"apikey", key}, {"Authorization", "Bearer " + bearer}},
                                   .body = std::move(body)};
        if (!made.body.empty())
            made.headers.push_back({"content-type", "application/json"});
        if (!prefer.empty())
            made.headers.push_back({"Prefer", std::move(prefer)});
        return made;
    };
    const auto shared = client.send(
        request("POST", "/rest/v1/shared_apps", key,
                tarvik::json::dump(Value{{"short_code", code}, {"document", {{"name", "Bench"}, {"blob", payload}}}}),
                "return=minimal"));
    const auto chat = client.send(request("POST", "/rest/v1/chats", token,
                                          tarvik::json::dump(Value::array({Value{{"id", chatID},
                                                                                 {"title", "Bench"},
                                                                                 {"time_label", "now"},
                                                                                 {"is_pinned", false},
                                                                                 {"platform", "ios"},
                                                                                 {"updated_at", nullptr},
                                                                                 {"tool", nullptr},
                                                                                 {"transcript", payload},
                                                                                 {"document", nullptr}}})),
                                          "resolution=merge-duplicates,return=minimal"));
    if (shared.status != 201 || chat.status != 201) {
        std::printf("  storing the 1 MiB rows failed: shared app %d, chat %d\n", shared.status, chat.status);
        return false;
    }
    const auto fetch = request("GET", "/rest/v1/shared_apps?short_code=eq." + code + "&select=document", key, {}, {});
    const auto read = request("GET", "/rest/v1/chats?id=eq." + chatID + "&select=*", token, {}, {});
    std::vector<double> fetched;
    std::vector<double> chatRead;
    bool whole = true;
    const auto timed = [&](const tarvik::http::Request& sent, std::vector<double>& into) {
        const std::int64_t started = steadyNanoseconds();
        const auto answer = client.send(sent);
        into.push_back((steadyNanoseconds() - started) / 1e6);
        whole = whole && answer.status == 200 && answer.body.size() > documentPayloadBytes;
    };
    for (int turn = 0; turn < documentReads; ++turn) {
        timed(fetch, fetched);
        timed(read, chatRead);
    }
    const double fetchMs = percentile(fetched, 0.5);
    const double readMs = percentile(chatRead, 0.5);
    std::printf("backend: a shared app's 1 MiB document fetched by its code, median %.3f ms; a 1 MiB chat row read "
                "by its id, median %.3f ms; %.2f× (target ≤ 2×)%s\n",
                fetchMs, readMs, fetchMs / readMs, whole ? "" : "; some answers were not whole");
    return whole;
}

void runAll(const std::vector<tarvik::http::Request>& requests, Tally& tally)
{
    std::vector<std::thread> clients;
    for (const auto& request : requests)
        clients.emplace_back([&request, &tally] { runStream(request, tally); });
    for (auto& client : clients)
        client.join();
}

// The server's own console, read line by line from a pipe. The server ends with this process,
// however this process ends: SIGTERM from here when it returns, and otherwise the kill the kernel
// sends a child whose parent is gone (an abort, an uncaught error, a signal).
class Child {
public:
    Child(const std::filesystem::path& program, std::vector<std::string> arguments,
          std::vector<std::string> environment)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            throw std::runtime_error("no pipe");
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (char** variable = environ; *variable; ++variable)
            environment.emplace_back(*variable);
        std::vector<char*> envp;
        for (auto& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid < 0)
            throw std::runtime_error("could not start " + program.string());
        if (m_pid == 0) {
            // Only calls a forked copy of a threaded process may make, up to the program's start.
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
                _exit(127);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        m_output = fdopen(pipeEnds[0], "r");
    }
    ~Child()
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        fclose(m_output);
    }

    // The rest of the first line that starts with `prefix`.
    std::string waitFor(const std::string& prefix)
    {
        char line[1024];
        while (fgets(line, sizeof line, m_output)) {
            std::string text(line);
            if (text.starts_with(prefix))
                return text.substr(prefix.size(), text.find_last_not_of("\r\n") + 1 - prefix.size());
        }
        throw std::runtime_error("the server ended before printing " + prefix);
    }

    // A field of /proc/<pid>/status, such as "VmHWM:" or "Threads:".
    std::string status(const std::string& field) const
    {
        std::ifstream file("/proc/" + std::to_string(m_pid) + "/status");
        for (std::string line; std::getline(file, line);) {
            if (line.starts_with(field))
                return line.substr(line.find_first_not_of(" \t", field.size()));
        }
        return "?";
    }

private:
    pid_t m_pid = 0;
    FILE* m_output = nullptr;
};

} // namespace

int main()
{
    using tarvik::json::Value;
    // Over a thousand threads at once (the clients and the provider's pool): at the system's
    // default stack each, they alone would ask for more than 8 GB of address space.
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, 256 * 1024);
    pthread_setattr_default_np(&small);
    pthread_attr_destroy(&small);
    httplib::Server provider;
    provider.new_task_queue = [] { return new httplib::ThreadPool(mostStreams + 50); };
    provider.Post("/v1/chat/completions", [](const httplib::Request& request, httplib::Response& response) {
        if (request.body.find("refuse me") != std::string::npos) {
            response.status = 429;
            response.set_content(R"({"error":{"message":"Rate limited."}})", "application/json");
            return;
        }
        response.set_chunked_content_provider(
            "text/event-stream", [sent = 0](std::size_t, httplib::DataSink& sink) mutable {
                if (sent == eventsPerStream) {
                    const std::string end = "data: [DONE]\n\n";
                    sink.write(end.data(), end.size());
                    sink.done();
                    return true;
                }
                if (sent > 0)
                    std::this_thread::sleep_for(eventPause);
                ++sent;
                const std::string event = "data: {\"choices\":[{\"delta\":{\"content\":\"word \"}}],\"sent\":" +
                                          std::to_string(steadyNanoseconds()) + "}\n\n";
                return sink.write(event.data(), event.size());
            });
    });
    const int providerPort = provider.bind_to_any_port("127.0.0.1");
    std::thread listening([&] { provider.listen_after_bind(); });
    const std::string providerURL = "http://127.0.0.1:" + std::to_string(providerPort) + "/v1/chat/completions";

    const Value body = {{"messages", {{{"role", "user"}, {"content", "hello"}}}}};

    const auto home = std::filesystem::temp_directory_path() / ("tarvik-backend-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    int result = 0;
    {
        Child server(
            *tarvik::executableDirectory() / ".." / "TarvikBackend" / "tarvik-backend",
            {"--port", "0", "--data", (home / "data").string(), "--starting-credits", std::to_string(startingCredits)},
            {"TARVIK_HOME=" + home.string(), "OPENAI_COMPATIBLE_URL=" + providerURL});
        const std::string address = server.waitFor("tarvik-backend listening on ");
        const std::string key = server.waitFor("Publishable key: ");
        tarvik::http::CurlHttpClient client;
        std::vector<std::string> tokens;
        for (int account = 0; account < accounts; ++account) {
            const std::string email = "bench" + std::to_string(account) + "@example.org";
            tokens.push_back(tarvik::bench::signInToBackend(
                client, address, key, email, [&] { return server.waitFor("Sign-in code for " + email + ": "); }));
        }
        const auto buildRequest = [&](int index, const Value& messages) {
            return tarvik::http::Request{
                .method = "POST",
                .url = address + "/functions/v1/build",
                .headers = {{"apikey", key},
                            {"Authorization", "Bearer " + tokens[index % accounts]},
                            {"content-type", "application/json"},
                            {"accept", "text/event-stream"}},
                .body = tarvik::json::dump(
                    Value{{"model", "local-model"}, {"effort", nullptr}, {"stream", true}, {"body", messages}})};
        };
        if (!compareDocumentReads(client, address, key, tokens[0]))
            result = 1;
        std::printf("backend: build streams of %d events, one every %lld ms\n", eventsPerStream,
                    static_cast<long long>(eventPause.count()));
        for (int streams : rounds) {
            const std::vector<tarvik::http::Request> straight(streams,
                                                              {.method = "POST",
                                                               .url = providerURL,
                                                               .headers = {{"content-type", "application/json"}},
                                                               .body = tarvik::json::dump(body)});
            std::vector<tarvik::http::Request> requests;
            for (int index = 0; index < streams; ++index)
                requests.push_back(buildRequest(index, body));
            Tally direct;
            Tally relayed;
            for (int turn = 0; turn < turns; ++turn) {
                runAll(straight, direct);
                runAll(requests, relayed);
            }

            const double p50 = percentile(relayed.delaysMs, 0.5) - percentile(direct.delaysMs, 0.5);
            const double p99 = percentile(relayed.delaysMs, 0.99) - percentile(direct.delaysMs, 0.99);
            std::printf("  %d at once: errors %d (direct %d); event delay through the server p50 %.3f ms, p99 %.3f "
                        "ms; direct p50 %.3f ms, p99 %.3f ms\n",
                        streams, relayed.errors.load(), direct.errors.load(), percentile(relayed.delaysMs, 0.5),
                        percentile(relayed.delaysMs, 0.99), percentile(direct.delaysMs, 0.5),
                        percentile(direct.delaysMs, 0.99));
            std::printf(
                "  %d at once: latency added per event by the server p50 %.3f ms (target < 1 ms), p99 %.3f ms\n",
                streams, p50, p99);
            if (relayed.errors.load() != 0)
                result = 1;
        }
        {
            // Refused builds among charged ones, all at once.
            const Value refused = {{"messages", {{{"role", "user"}, {"content", "refuse me"}}}}};
            std::vector<tarvik::http::Request> requests;
            for (int index = 0; index < mostStreams; ++index)
                requests.push_back(buildRequest(index, index % refusedEvery == 0 ? refused : body));
            Tally mixed;
            runAll(requests, mixed);
            const double served = percentile(mixed.firstServedMs, 0.5);
            const double refusedFirst = percentile(mixed.firstRefusedMs, 0.5);
            std::printf("  %d at once, one in %d refused by the provider: errors %d; first event p50 charged %.3f ms, "
                        "refused %.3f ms, charged later by %.3f ms (target < 20 ms); p99 charged %.3f ms, refused "
                        "%.3f ms\n",
                        mostStreams, refusedEvery, mixed.errors.load(), served, refusedFirst, served - refusedFirst,
                        percentile(mixed.firstServedMs, 0.99), percentile(mixed.firstRefusedMs, 0.99));
            if (mixed.errors.load() != 0)
                result = 1;
        }
        std::printf("  server peak RSS: %s (target < 200 MB); threads: %s\n", server.status("VmHWM:").c_str(),
                    server.status("Threads:").c_str());
    }
    std::filesystem::remove_all(home);
    provider.stop();
    listening.join();
    return result;
}
