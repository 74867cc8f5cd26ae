// The marketplace's public tab over 500 listings at 1240 x 800 points, scale 2: one frame after a
// keystroke in its search field, typing a digit and deleting it in turn (filter the listings, build
// the page of 24 cards, lay it out and draw it; target under 8 ms), beside the same without the
// drawing and the filter alone.

#include "TarvikMacApp/AgentPage/OrbMarketplace.hpp"
#include "TarvikMacApp/Agents/OrbStore.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include "GuiBenchMain.hpp"
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace tarvik::views;
using MarketTab = TarvikOrbMarketplace::Tab;

namespace {

// A home folder whose store holds 500 listings, and the application's model over it.
class Market {
public:
    Market()
    {
        std::string pattern = (fs::temp_directory_path() / "tarvik-market-bench-XXXXXX").string();
        m_home = ::mkdtemp(pattern.data());
        ::setenv("TARVIK_HOME", m_home.c_str(), 1);
        std::string listings;
        for (int n = 0; n < 500; ++n)
            listings += std::string(n == 0 ? "" : ",") + R"({"id":"listed-)" + std::to_string(n) +
                        R"(","definition":{"id":"listed-)" + std::to_string(n) + R"(","name":"Listed )" +
                        std::to_string(n) + R"(","summary":"Answers questions about shipment number )" +
                        std::to_string(n) +
                        R"( and keeps the notes tidy."},"publisher":"someone",)"
                        R"("isOfficial":false,"published":0,"installs":)" +
                        std::to_string(n * 7) + R"(,"reviews":[]})";
        tarvik::writeAtomically(TarvikOrbStore::defaultURL(),
                                R"({"listings":[)" + listings + R"(],"installedAt":{},"runs":{}})");
        model = std::make_unique<TarvikMacModel>(
            TarvikMacLibraryStore::url(), std::nullopt,
            TarvikMacModel::Services{&m_queue, std::make_shared<tarvik::http::CurlHttpClient>(), &m_clock,
                                     TarvikMacChatRun::Connection::standard()});
    }
    ~Market()
    {
        model.reset();
        fs::remove_all(m_home);
    }

    std::unique_ptr<TarvikMacModel> model;

private:
    fs::path m_home;
    tarvik::MainQueue m_queue;
    tarvik::ManualClock m_clock{tarvik::Date{5000}};
};

void BM_MarketplaceFrameAfterAKeystroke(benchmark::State& state)
{
    Market market;
    TestHost host(View(TarvikOrbMarketplace{.model = market.model.get()}), {1240, 800});
    host.setScale(2);
    host.find(text("Public")).tap();
    host.find(kind("TextField")).type("listed ");
    host.render();
    int keystroke = 0;
    for (auto _ : state) {
        // A digit narrows 500 listings to about a tenth; deleting it brings them all back.
        if (++keystroke % 2 == 1)
            host.type("4");
        else
            host.press(Key::deleteBackward);
        QImage image = host.render();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_MarketplaceFrameAfterAKeystroke)->Unit(benchmark::kMillisecond);

// The same keystrokes with the page built and laid out but not drawn: the frame's time less this
// is the drawing's.
void BM_MarketplaceLayoutAfterAKeystroke(benchmark::State& state)
{
    Market market;
    TestHost host(View(TarvikOrbMarketplace{.model = market.model.get()}), {1240, 800});
    host.setScale(2);
    host.find(text("Public")).tap();
    host.find(kind("TextField")).type("listed ");
    host.frame();
    int keystroke = 0;
    for (auto _ : state) {
        if (++keystroke % 2 == 1)
            host.type("4");
        else
            host.press(Key::deleteBackward);
        host.frame();
    }
}
BENCHMARK(BM_MarketplaceLayoutAfterAKeystroke)->Unit(benchmark::kMillisecond);

void BM_MarketplaceFilterAlone(benchmark::State& state)
{
    Market market;
    Tracked<MarketTab> tab{MarketTab::publicStore};
    Tracked<std::optional<TarvikDomain>> domain;
    Tracked<std::string> search{"listed 4"};
    Tracked<bool> creating{false};
    Tracked<std::size_t> page{0};
    const TarvikOrbMarketplace::State choices{Binding<MarketTab>(tab), Binding<std::optional<TarvikDomain>>(domain),
                                              Binding<std::string>(search), Binding<bool>(creating),
                                              Binding<std::size_t>(page)};
    const TarvikOrbMarketplace screen{.model = market.model.get()};
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.shown(choices));
}
BENCHMARK(BM_MarketplaceFilterAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        printFrameTarget(times, "BM_MarketplaceFrameAfterAKeystroke",
                         "marketplace frame after a keystroke, 500 "
                         "listings",
                         8);
    });
}
