// The visual self test's cost: the ink measurement of a 700-point screen beside drawing that screen
// alone (the pixel pass must be one linear read), and the whole run beside drawing each of its
// pictures once (the run adds no second layout and never waits on the disk for its scratch models).

#include "GuiBenchMain.hpp"

#include "TarvikMacApp/AgentPage/OrbMarketplace.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/SelfTest/Measurements.hpp"
#include "TarvikMacApp/SelfTest/SelfTest.hpp"
#include "TarvikMacApp/SelfTest/SelfTestChecks.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/Stacks.hpp"

#include <QImage>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

using tarvik::views::ImageHost;
using tarvik::views::View;

// Scratch models and their folders go to a home of the benchmark's own, removed at the end.
const std::filesystem::path& benchHome()
{
    static const auto home = std::filesystem::temp_directory_path() /
                             ("tarvik-selftest-bench-" + tarvik::Uuid::random().string());
    return home;
}

void useBenchHome()
{
    ::setenv("TARVIK_HOME", benchHome().c_str(), 1);
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
}

void drawOnce(const View& picture, double side, double scale = 1)
{
    ImageHost host(picture.frame({.width = side, .height = side}), {side, side}, scale);
    benchmark::DoNotOptimize(host.render().constBits());
}

void BM_InkOfMarketplace700(benchmark::State& state)
{
    useBenchHome();
    const auto model = TarvikMacModel::scratch();
    const View marketplace = TarvikOrbMarketplace{.model = model.get()};
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikMacSelfTest::ink(marketplace, 700));
}
BENCHMARK(BM_InkOfMarketplace700)->Unit(benchmark::kMillisecond);

void BM_DrawMarketplace700Alone(benchmark::State& state)
{
    useBenchHome();
    const auto model = TarvikMacModel::scratch();
    const View marketplace = TarvikOrbMarketplace{.model = model.get()};
    for (auto _ : state)
        drawOnce(marketplace, 700);
}
BENCHMARK(BM_DrawMarketplace700Alone)->Unit(benchmark::kMillisecond);

// Every picture the run draws, each drawn once over models made as the run makes them: the render
// checks, the four token swatches, the two sidebar rows at scale 2 and the four theme panels.
void BM_SelfTestPicturesDrawnOnce(benchmark::State& state)
{
    useBenchHome();
    const auto transcript = TarvikMacModel::scratch();
    transcript->remember(TarvikMacSelfTest::sampleTurn());
    const auto empty = TarvikMacModel::scratch();
    const auto window = TarvikMacModel::scratch();
    TarvikMacSelfTest::fileSampleFolder(*window, "TarvikAI");
    const auto pet = TarvikMacModel::scratch();
    const auto classic = TarvikMacModel::scratch();
    TarvikMacSelfTest::fileSampleFolder(*classic, "Work");
    for (auto _ : state) {
        std::vector<TarvikMacSelfTest::RenderCheck> checks = TarvikMacSelfTest::textChecks();
        for (auto more : {TarvikMacSelfTest::chatChecks(*transcript, *empty), TarvikMacSelfTest::orbChecks(),
                          TarvikMacSelfTest::screenChecks(*transcript, *window, *pet),
                          TarvikMacSelfTest::avatarChecks(), TarvikMacSelfTest::classicChecks(*classic)})
            checks.insert(checks.end(), more.begin(), more.end());
        for (const auto& check : checks)
            drawOnce(check.picture, check.side);
        for (const auto& token : TarvikMacSelfTest::tokenColours())
            drawOnce(TarvikMacSelfTest::tokenPicture(token.second), 40);
        benchmark::DoNotOptimize(TarvikMacSelfTest::titleColumnGap());
        for (const auto& theme : TarvikMacTheme::allCases()) {
            TarvikMacSettings settings;
            settings.theme = theme;
            drawOnce(TarvikMacSelfTest::themePicture(settings), 40);
        }
    }
}
BENCHMARK(BM_SelfTestPicturesDrawnOnce)->Unit(benchmark::kMillisecond);

void BM_SelfTestEndToEnd(benchmark::State& state)
{
    useBenchHome();
    std::fflush(stdout);
    const int console = ::dup(STDOUT_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        ::dup2(nowhere, STDOUT_FILENO);
        const int status = TarvikMacSelfTest::run();
        std::fflush(stdout);
        ::dup2(console, STDOUT_FILENO);
        if (status != 0)
            state.SkipWithError("the self test failed");
    }
    ::close(nowhere);
    ::close(console);
}
BENCHMARK(BM_SelfTestEndToEnd)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int status = runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        const auto ratio = [&](const char* what, const char* slow, const char* fast, double bound) {
            const auto a = times.find(slow);
            const auto b = times.find(fast);
            if (a != times.end() && b != times.end() && b->second > 0)
                std::printf("%s: %.2fx (target at most %.1fx)\n", what, a->second / b->second, bound);
        };
        ratio("ink of a 700-point screen against drawing it alone", "BM_InkOfMarketplace700",
              "BM_DrawMarketplace700Alone", 1.3);
        ratio("-selftest end to end against drawing each of its pictures once", "BM_SelfTestEndToEnd",
              "BM_SelfTestPicturesDrawnOnce", 3);
    });
    std::error_code ignored;
    std::filesystem::remove_all(benchHome(), ignored);
    return status;
}
