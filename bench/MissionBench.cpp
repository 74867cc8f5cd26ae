// The cost of the mission machinery (kernel, runtime, context, events, evidence, verification) on
// a recorded 20-step mission answered by a zero-delay in-process provider, beside the same 20 tool
// calls made directly. Reports the overhead per step (target < 5 ms) and the peak resident size.

#include "TarvikKit/Model/Credentials.hpp"
#include "TarvikKit/Model/Transport.hpp"
#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikMacApp/Entry/MissionLaunch.hpp"
#include "TarvikMacApp/Missions/MissionRunner.hpp"
#include "TarvikMacApp/Missions/MissionTools.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace {

// The provider's script, the direct loop and both per-step counters all use this number, so the
// two benchmarks keep doing the same count of reads.
constexpr int missionSteps = 20;

// Answers every model call at once: 20 turns of one read_file each, a closing text, then the
// verifier's verdict.
class ReplayedProvider final : public TarvikTransport {
public:
    // The request is ignored: the answer depends only on how many calls came before it.
    tarvik::http::Response send(const tarvik::http::Request&, std::stop_token) const override
    {
        // The script is 22 answers long: 0 to 19 ask for a file, 20 says "Done." and 21 gives the
        // verdict. Call 22 wraps to 0, which starts the next mission. This holds only while a
        // mission makes exactly 22 calls; one more or one fewer would shift the script for every
        // mission after it.
        const int call = m_calls.fetch_add(1) % (missionSteps + 2);
        tarvik::json::Value content = tarvik::json::Value::array();
        if (call < missionSteps)
            content.push_back({{"type", "tool_use"},
                               {"id", "toolu_" + std::to_string(call)},
                               {"name", "read_file"},
                               {"input", {{"path", "file" + std::to_string(call % 4) + ".txt"}}}});
        else
            content.push_back(
                {{"type", "text"}, {"text", call == missionSteps ? "Done." : "exists: PASS\nruns: PASS"}});
        // The stop reason must agree with the content: "tool_use" while a file is asked for,
        // "end_turn" with a text. The usage is fixed, so a full script reports 2,200 input and 220
        // output tokens.
        const tarvik::json::Value reply{{"id", "msg"},
                                        {"type", "message"},
                                        {"role", "assistant"},
                                        {"model", "claude-haiku-4-5"},
                                        {"stop_reason", call < missionSteps ? "tool_use" : "end_turn"},
                                        {"usage", {{"input_tokens", 100}, {"output_tokens", 10}}},
                                        {"content", content}};
        // The reply is written out as JSON text on each call, so that small cost counts towards
        // the mission's time.
        return {200, {{"content-type", "application/json"}}, tarvik::json::dump(reply), {}};
    }

private:
    // Mutable because send is const, and atomic so that calls from several threads would still
    // each take their own number.
    mutable std::atomic<int> m_calls{0};
};

std::filesystem::path missionFolder()
{
    // The static runs the lambda on the first call only. Both benchmarks call this before their
    // timed loops, so writing the files is never measured, and both read the same ones.
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / "tarvik-mission-bench";
        std::filesystem::create_directories(path);
        // Four files, to match the "% 4" in the provider's script and in the direct loop; a larger
        // modulo there would name files that do not exist.
        for (int index = 0; index < 4; ++index) {
            std::ofstream file(path / ("file" + std::to_string(index) + ".txt"));
            for (int line = 0; line < 200; ++line)
                file << "line " << line << " of a file the worker reads\n";
        }
        return path;
    }();
    return folder;
}

void reportPeak(benchmark::State& state)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, hence the division by 1024. It is the peak of the whole
    // process since its start, so it can only stay level or grow from one benchmark to the next.
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void MissionOf20Steps(benchmark::State& state)
{
    // One provider serves all the iterations, so its call count carries over from mission to
    // mission.
    const auto provider = std::make_shared<ReplayedProvider>();
    // The token and the key are fixed strings and the event callback does nothing, so no time goes
    // to looking up credentials or to showing events.
    const TarvikMissionRunner runner{missionFolder(), [] { return std::optional<std::string>("token"); },
                                     [](const TarvikRunEvent&) {},
                                     TarvikModelGateway::standard(provider, TarvikCredentials{[](const std::string&) {
                                                                      return std::optional<std::string>("key");
                                                                  }})};
    for (auto _ : state) {
        const TarvikRun run = runner.run("Read the files", "Claude Haiku 4.5", TarvikMissionLaunch::contract(),
                                         TarvikMissionLaunch::grant(), TarvikBudget::mission());
        // A mission that ended otherwise may have done different work, so its time would not
        // compare with the direct calls; the benchmark is reported as failed instead.
        if (run.outcome() != TarvikVerificationStatus::verified)
            state.SkipWithError("the replayed mission did not verify");
        benchmark::DoNotOptimize(run);
    }
    // The rate is steps per second, and kInvert turns it into seconds per step: 10 missions are
    // 200 steps, and 2 s for them gives 0.01. The overhead per step is this figure less the same
    // counter of the direct calls.
    state.counters["seconds_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * missionSteps,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    reportPeak(state);
}

void DirectToolCalls(benchmark::State& state)
{
    // The tool is made once, outside the timing, on the same folder the mission works in.
    TarvikFolderTool tool{TarvikFolderTool::Kind::readFile, TarvikWorkspace(missionFolder())};
    for (auto _ : state) {
        for (int step = 0; step < missionSteps; ++step) {
            // The paths come in the same order as in the provider's script, so step 6 reads
            // file2.txt on both sides. Building the call, with its random id, is timed along with
            // the read.
            const TarvikToolCall call{tarvik::Uuid::random(),
                                      {},
                                      std::nullopt,
                                      "read_file",
                                      {{"path", "file" + std::to_string(step % 4) + ".txt"}},
                                      std::nullopt,
                                      {}};
            benchmark::DoNotOptimize(tool.run(call, {}));
        }
    }
    state.counters["seconds_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * missionSteps,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    reportPeak(state);
}

} // namespace

// Benchmarks run in the order they are registered, so in a full run the peak shown for the direct
// calls includes the missions before them. Running them alone with a filter gives their own peak.
BENCHMARK(MissionOf20Steps)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectToolCalls)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
