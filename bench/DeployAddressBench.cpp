// Finding the deployment address in 1 MiB of a hosting tool's output, beside one plain find of
// "https://" over the same text; the target is at most twice the plain find. The output is made of
// the lines such a tool prints (progress, uploads, the build machine) and a link whose long run of
// host characters leads nowhere, with the address at the very end, so both have to go over all of
// it. A second case adds a link of the service's own site before every line, where the plain find
// stops as well.

#include "TarvikMacApp/Diagnostics/DeployScenario.hpp"

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t outputSize = std::size_t{1} << 20;

std::string toolOutput(bool linkOnEveryLine)
{
    const std::string lines[] = {
        "Vercel CLI 39.1.0\n",
        "Retrieving project\u2026\n",
        "Linked to team/site (created .vercel and added it to .gitignore)\n",
        "Uploading [=====               ] (12.3KB/40.1KB)\n",
        "Building: Running build in Washington, D.C., USA (East) \u2013 iad1\n",
        "Building: Build machine configuration: 2 cores, 8 GB\n",
        "Building: Cloning completed: 208.000ms, the cache was restored from the previous deployment\n",
        "see https://" + std::string(300, 'a') + ".b-c.d for the long run that leads nowhere\n",
    };
    std::string output;
    for (std::size_t line = 0; output.size() < outputSize - 100; ++line) {
        if (linkOnEveryLine)
            output += "Inspect: https://vercel.com/team/site/" + std::to_string(line) + " [1s]\n";
        output += lines[line % std::size(lines)];
    }
    output += "Production: https://site-k3j2h1.vercel.app [3s]\n";
    return output;
}

// One plain pass of find over the whole text: every "https://" in it.
void BM_PlainFindOfTheScheme(benchmark::State& state)
{
    const std::string output = toolOutput(state.range(0) != 0);
    const std::string_view text = output;
    constexpr std::string_view scheme = "https://";
    for (auto _ : state) {
        std::size_t found = 0;
        for (std::size_t at = text.find(scheme); at != std::string_view::npos; at = text.find(scheme, at + 1))
            ++found;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}

void BM_DeploymentAddress(benchmark::State& state)
{
    const std::string output = toolOutput(state.range(0) != 0);
    for (auto _ : state) {
        auto address = TarvikMacDeployScenario::deploymentAddress(output);
        benchmark::DoNotOptimize(address);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}

} // namespace

BENCHMARK(BM_PlainFindOfTheScheme)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeploymentAddress)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
