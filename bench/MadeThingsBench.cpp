// The made-things library at 2,000 items with 1 KiB previews: one `add` (which writes the whole
// list to user defaults) beside writing the same JSON (made text, then writeAtomically), and `load` beside
// parsing that JSON. Then the media client's wait of 120 polls against a loopback service with no
// sleep, beside 120 bare GETs of the same reply. The "vs_" counters are the ratio in the same run.
// Last, a keystroke in the library screen's search field over the same 2,000 items at 390 x 844
// points, scale 2, typing a letter and deleting it in turn: filter, build the grid, lay it out and
// draw it (target under 8 ms).

#include "Support/LoopbackServer.hpp"
#include "TarvikKit/Media/MediaClient.hpp"
#include "TarvikKit/Media/MediaTransport.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikUI/Library/Library.hpp"
#include "TarvikUI/Library/LibraryScreen.hpp"
#include "TarvikViews/TestHost.hpp"

#include "GuiBenchMain.hpp"
#include <QImage>
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

double madeSeconds(std::chrono::steady_clock::duration duration)
{
    // A duration held in a double takes the clock's whole ticks without a cast and keeps the
    // fraction, so 1.5 ms comes back as 0.0015 rather than 0.
    return std::chrono::duration<double>(duration).count();
}

TarvikLibraryItem madeItem(int index)
{
    tarvik::Bytes preview(1024);
    // 31 is odd, so each run of 256 bytes holds every byte value once, and `index` shifts where
    // the run starts: index 2 at position 9 gives 279 + 2 = 281, kept as 25. Items whose indices
    // differ by 256 share the same preview.
    for (std::size_t at = 0; at < preview.size(); ++at)
        preview[at] = static_cast<std::uint8_t>((at * 31 + static_cast<std::size_t>(index)) & 0xFF);
    // The number in the title is what the search benchmarks match on. The random id makes each
    // call a distinct item, even for an index used before.
    return {tarvik::Uuid::random(),       "Made thing " + std::to_string(index), TarvikTool::image,
            tarvik::Date{1000.0 + index}, "Request " + std::to_string(index),    std::move(preview)};
}

struct MadeThings {
    MadeThings()
    {
        std::string pattern = (fs::temp_directory_path() / "tarvik-made-bench-XXXXXX").string();
        // mkdtemp fills in the X's inside the buffer it is given, so it needs the string's own
        // writable storage, not a constant.
        folder = ::mkdtemp(pattern.data());
        ::setenv("TARVIK_HOME", folder.c_str(), 1);
        std::vector<TarvikLibraryItem> items;
        for (int index = 0; index < 2000; ++index)
            items.push_back(madeItem(index));
        defaults = tarvik::UserDefaults::suite("made-things-bench");
        // The whole list is stored in one go under the store's own key. Building it through `add`,
        // which writes the full list every time, would write about two million items (1 + 2 + ...
        // + 2,000) before anything was measured.
        defaults->setValue(TarvikLibraryStore::defaultsKey, tarvik::json::encode(items));
        store = std::make_unique<TarvikLibraryStore>(defaults);
        // A snapshot taken once, before any benchmark runs. The yardsticks use it and its dumped
        // text, so their work stays the same however many items are added to the store later.
        value = *defaults->value(TarvikLibraryStore::defaultsKey);
        text = tarvik::json::dump(value);
    }
    ~MadeThings() { fs::remove_all(folder); }

    fs::path folder;
    std::shared_ptr<tarvik::UserDefaults> defaults;
    std::unique_ptr<TarvikLibraryStore> store;
    tarvik::json::Value value;
    std::string text;
};

// Built on the first call and shared by the benchmarks that ask for it, each of which does so
// before its timed loop, so the set-up is not counted. The store is shared too: what
// BM_MadeThingsAdd puts in it is there for the benchmarks that run afterwards.
MadeThings& madeThings()
{
    static MadeThings shared;
    return shared;
}

void BM_MadeThingsAdd(benchmark::State& state)
{
    auto& shared = madeThings();
    double add = 0;
    double raw = 0;
    int index = 2000;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The seeded items end at index 1999 and the first one added is 2001. Making the item,
        // with its id and preview, counts as part of the add.
        shared.store->add(madeItem(++index));
        const auto added = std::chrono::steady_clock::now();
        // The dump belongs inside the timing, because `add` also has to turn its list into text
        // before writing it.
        tarvik::writeAtomically(shared.folder / "raw.json", tarvik::json::dump(shared.value));
        const auto written = std::chrono::steady_clock::now();
        add += madeSeconds(added - start);
        raw += madeSeconds(written - added);
    }
    state.counters["add_ms"] = 1000 * add / static_cast<double>(state.iterations());
    state.counters["write_ms"] = 1000 * raw / static_cast<double>(state.iterations());
    // The ratio of the two totals, not an average of each iteration's ratio, so one odd iteration
    // weighs only as much as its time.
    state.counters["vs_write"] = add / raw;
}
// The time the library reports covers both the add and the raw write; add_ms is the figure for the
// add alone. Real time is used because waiting on the disk takes no processor time.
BENCHMARK(BM_MadeThingsAdd)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_MadeThingsLoad(benchmark::State& state)
{
    auto& shared = madeThings();
    double load = 0;
    double parse = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        shared.store->load();
        const auto loaded = std::chrono::steady_clock::now();
        // The text was dumped during set-up, so this side pays for parsing only.
        benchmark::DoNotOptimize(tarvik::json::parse(shared.text));
        const auto parsed = std::chrono::steady_clock::now();
        load += madeSeconds(loaded - start);
        parse += madeSeconds(parsed - loaded);
    }
    state.counters["items"] = static_cast<double>(shared.store->items.peek().size());
    state.counters["load_ms"] = 1000 * load / static_cast<double>(state.iterations());
    state.counters["parse_ms"] = 1000 * parse / static_cast<double>(state.iterations());
    state.counters["vs_parse"] = load / parse;
}
BENCHMARK(BM_MadeThingsLoad)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_MediaWait(benchmark::State& state)
{
    constexpr std::size_t polls = 120;
    tarvik::testing::LoopbackServer server;
    const std::string working = R"({"code":200,"msg":"success","data":{"taskId":"t","state":"generating"}})";
    const std::string done =
        R"({"code":200,"msg":"success","data":{"taskId":"t","state":"success","resultJson":"{\"resultUrls\":[\"https://a/1.png\"]}"}})";
    auto count = std::make_shared<std::atomic<std::size_t>>(0);
    server.handle("/api/v1/jobs/recordInfo", [&, count](const tarvik::testing::LoopbackRequest&) {
        // fetch_add returns the count before this call: calls 0 to 118 answer "generating", call
        // 119 answers "success", and call 120 starts the next round at 0. The counter therefore
        // needs no reset between iterations, provided each wait polls until it sees success.
        const bool last = count->fetch_add(1) % polls == polls - 1;
        return tarvik::testing::LoopbackReply{.body = last ? done : working, .contentType = "application/json"};
    });
    server.reply("/bare", {.body = working, .contentType = "application/json"});
    auto session = std::make_shared<tarvik::http::CurlHttpClient>();
    auto settings = TarvikMediaClient::Settings::standard();
    settings.baseURL = server.url("");
    settings.timeout = 3600;
    // The sleep handed in does nothing, so polls follow one another at once and only their own
    // cost is measured. The key matches the bare GET's header, and both sides send through the
    // same session.
    const TarvikMediaClient client(
        std::make_shared<TarvikMediaURLTransport>(session), settings, [] { return std::optional<std::string>("key"); },
        [](double, std::stop_token) {});
    // The same request as a poll over plain http to this computer, which is held to loopback.
    const auto loopbackOnly = [](const std::string& address) { return tarvik::http::isLoopbackAddress(address); };
    double wait = 0;
    double bare = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(client.wait("t", TarvikMediaKind::image, {}));
        const auto waited = std::chrono::steady_clock::now();
        for (std::size_t poll = 0; poll < polls; ++poll)
            benchmark::DoNotOptimize(session->send({.url = server.url("/bare"),
                                                    .headers = {{"Authorization", "Bearer key"}},
                                                    .allowAddress = loopbackOnly}));
        const auto fetched = std::chrono::steady_clock::now();
        wait += madeSeconds(waited - start);
        bare += madeSeconds(fetched - waited);
    }
    // Five iterations of 120 polls make 600 requests on each side, so a total of 0.3 s would show
    // as 500 microseconds per request.
    const double per = static_cast<double>(state.iterations() * polls);
    state.counters["poll_us"] = 1e6 * wait / per;
    state.counters["bare_get_us"] = 1e6 * bare / per;
    state.counters["vs_get"] = wait / bare;
}
BENCHMARK(BM_MediaWait)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_LibraryKeystroke(benchmark::State& state)
{
    using namespace tarvik::views;
    auto& shared = madeThings();
    shared.store->load();
    TestHost host(View(TarvikLibraryScreen(
                      *shared.store, [] {}, [](const TarvikLibraryItem&) {})),
                  {390, 844});
    host.setScale(2);
    host.find(kind("TextField")).type("thing 1");
    // Draws once before the loop, so that the first timed keystroke does not also pay for building
    // the screen from nothing.
    host.render();
    int keystroke = 0;
    // Odd keystrokes make the query "thing 12" and even ones restore "thing 1", so it never grows.
    // The calls in the loop name no field and rely on the one typed into above.
    for (auto _ : state) {
        // "thing 1" holds 1,111 of the 2,000 titles and "thing 12" 111: a digit narrows, deleting it widens.
        if (++keystroke % 2 == 1)
            host.type("2");
        else
            host.press(Key::deleteBackward);
        QImage image = host.render();
        // constBits reads the pixels without detaching the image; bits() could copy them and add
        // that to the frame's time.
        benchmark::DoNotOptimize(image.constBits());
    }
}
// UseRealTime adds "/real_time" to the reported name, and `main` looks the result up by that full
// name.
BENCHMARK(BM_LibraryKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same keystrokes with the screen built and laid out but not drawn: the frame's time less this
// is the drawing's.
void BM_LibraryKeystrokeLayout(benchmark::State& state)
{
    using namespace tarvik::views;
    auto& shared = madeThings();
    shared.store->load();
    TestHost host(View(TarvikLibraryScreen(
                      *shared.store, [] {}, [](const TarvikLibraryItem&) {})),
                  {390, 844});
    host.setScale(2);
    host.find(kind("TextField")).type("thing 1");
    host.frame();
    int keystroke = 0;
    for (auto _ : state) {
        if (++keystroke % 2 == 1)
            host.type("2");
        else
            host.press(Key::deleteBackward);
        // frame() stands where BM_LibraryKeystroke calls render(). The size, scale, query and keys
        // must stay the same in both, or subtracting one time from the other no longer gives the
        // cost of drawing.
        host.frame();
    }
}
BENCHMARK(BM_LibraryKeystrokeLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

// The filter alone over the same items and query.
void BM_LibraryFilter(benchmark::State& state)
{
    auto& shared = madeThings();
    shared.store->load();
    // No screen is involved: each pass filters the full list afresh with the narrower of the two
    // queries, and the result is kept so that the call cannot be optimised away.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            filteredLibraryIndices(shared.store->items.peek(), TarvikLibraryFilter::all(), "thing 12"));
}
BENCHMARK(BM_LibraryFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        // Only the drawn frame is held to the 8 ms target; the layout and filter timings show
        // where that time goes.
        printFrameTarget(times, "BM_LibraryKeystroke/real_time", "library frame after a keystroke, 2,000 items", 8);
    });
}
