// The project conversation's thread while a reply streams: 2,000 mixed blocks against 20, side by
// side in one run, at 430 × 932 points and scale 2. Each frame one token joins the last block and
// every 30th frame a new block arrives; the frame is the owner's new list, the evaluation and the
// drawing. Targets: mean frame at most 2x and 95th percentile at most 2.5x the 20-block run, and
// under 8 ms; the heap the screen holds after 600 such frames at most 4 MiB above the 20-block run,
// beyond the blocks' own bytes (rows are built only near the visible part).
//
// A library chat of 2,000 turns opened in the phone window's conversation against one of 20 (first
// frame, target at most 2x), and the owner's work for one new token of the live reply under the
// 2,000 turns (target under 1 ms: the turns are mapped once per change of the library).
#include "TarvikMacApp/Gallery/PhoneConversation.hpp"
#include "TarvikMacApp/Gallery/PhoneDemo.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Dialog/TarvikDialog.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/TestHost.hpp"

#include "GuiBenchMain.hpp"
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace tarvik::views;
using Block = TarvikDialogBlock;

namespace {

constexpr int streamedFrames = 600;

TarvikBuildStep benchStep(int index)
{
    return TarvikBuildStep(tarvik::Uuid::random(), "Step " + std::to_string(index) + " of the habit tracker",
                           TarvikBuildStep::Done{"1.2s"});
}

Block benchBlock(int index)
{
    const tarvik::Uuid id = tarvik::Uuid::random();
    switch (index % 8) {
    case 0: return Block::UserText{id, "Add a streak counter to habit " + std::to_string(index)};
    case 1: return Block::AgentThought{id, "Looking at the screens that count the days.", index % 60, std::nullopt};
    case 2: return Block::AgentPlan{id, {benchStep(1), benchStep(2), benchStep(3)}, false};
    case 3: return Block::AgentMade{id, "Streak counter " + std::to_string(index), false};
    case 4: return Block::BuildSteps{id, {benchStep(1), benchStep(2)}, true, "Built in 3s"};
    case 5: return Block::Code{id, "let streak = days.filter { $0.done }.count\nprint(streak)"};
    case 6: return Block::AgentNote{id, "The counter resets at **midnight** in the person's time zone."};
    default:
        return Block::AgentText{id, "The habit tracker now counts streaks on its main screen, number " +
                                        std::to_string(index) + ", and shows the longest one under it."};
    }
}

std::vector<Block> benchBlocks(int count)
{
    std::vector<Block> blocks;
    for (int index = 0; index < count; ++index)
        blocks.push_back(benchBlock(index));
    // The reply that streams.
    blocks.push_back(Block::AgentText{tarvik::Uuid::random(), "Working on it"});
    return blocks;
}

// The main thread's own time: frames are measured by the work they do, which other work on a busy
// machine does not stretch as it does the wall clock.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

struct Thread {
    Tracked<TarvikDialogBlocks> blocks;
};

struct ThreadView {
    std::shared_ptr<Thread> thread;

    View body(ViewContext&) const
    {
        TarvikDialogScreen screen;
        screen.blocks = thread->blocks.get();
        screen.modelName = "Opus 5";
        screen.composerBindings.hasProject = true;
        return View(screen);
    }
};

// The frames of one streamed reply: their times in milliseconds, and the heap the screen holds
// beyond the blocks after them.
struct StreamRun {
    std::vector<double> frames;
    double screenHeapMiB = 0;

    static StreamRun over(int count)
    {
        StreamRun run;
        const std::size_t before = heapInUse();
        auto thread = std::make_shared<Thread>();
        thread->blocks = std::make_shared<const std::vector<Block>>(benchBlocks(count));
        const std::size_t blockBytes = heapInUse() - before;
        {
            TestHost host(View(ThreadView{thread}), {430, 932});
            host.setScale(2);
            host.advance(1);
            for (int frame = 0; frame < streamedFrames; ++frame) {
                const double start = threadMilliseconds();
                std::vector<Block> next = *thread->blocks.peek();
                if (frame % 30 == 29)
                    next.push_back(Block::AgentText{tarvik::Uuid::random(), "Next"});
                else
                    std::get<Block::AgentText>(next.back().value).text += " token";
                thread->blocks = std::make_shared<const std::vector<Block>>(std::move(next));
                host.advance(1.0 / 60);
                run.frames.push_back(threadMilliseconds() - start);
            }
            const std::size_t withScreen = heapInUse();
            const std::size_t blocksNow = blockBytes * thread->blocks.peek()->size() / (count + 1);
            run.screenHeapMiB = (static_cast<double>(withScreen - before) - static_cast<double>(blocksNow)) /
                                (1024.0 * 1024.0);
        }
        return run;
    }

    double mean() const
    {
        double sum = 0;
        for (double frame : frames)
            sum += frame;
        return sum / static_cast<double>(frames.size());
    }
    double percentile95() const
    {
        std::vector<double> sorted = frames;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() * 95 / 100];
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Three rounds of the two runs side by side; each figure is the median of its rounds, so that one
// round disturbed by other work on the machine does not decide it.
void BM_StreamIntoThread(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> smallMean, largeMean, smallP95, largeP95, smallHeap, largeHeap;
        for (int round = 0; round < 3; ++round) {
            const StreamRun small = StreamRun::over(20);
            const StreamRun large = StreamRun::over(2000);
            smallMean.push_back(small.mean());
            largeMean.push_back(large.mean());
            smallP95.push_back(small.percentile95());
            largeP95.push_back(large.percentile95());
            smallHeap.push_back(small.screenHeapMiB);
            largeHeap.push_back(large.screenHeapMiB);
        }
        const double mean20 = median(smallMean), mean2000 = median(largeMean);
        const double p95of20 = median(smallP95), p95of2000 = median(largeP95);
        const double heap20 = median(smallHeap), heap2000 = median(largeHeap);
        state.counters["mean20_ms"] = mean20;
        state.counters["mean2000_ms"] = mean2000;
        state.counters["p95_20_ms"] = p95of20;
        state.counters["p95_2000_ms"] = p95of2000;
        std::printf("streaming into 2,000 blocks against 20: mean %.2f against %.2f ms = %.2fx (target at most 2x, "
                    "under 8 ms); 95th percentile %.2f against %.2f ms = %.2fx (target at most 2.5x); the screen's "
                    "heap beyond the blocks %.2f against %.2f MiB = %+.2f MiB (target at most +4 MiB)\n",
                    mean2000, mean20, mean2000 / mean20, p95of2000, p95of20, p95of2000 / p95of20, heap2000, heap20,
                    heap2000 - heap20);
    }
}
BENCHMARK(BM_StreamIntoThread)->Iterations(1)->Unit(benchmark::kSecond);

// A scratch model in a private home whose open chat holds `turns` turns, every third answer with a
// fenced block.
std::unique_ptr<TarvikMacModel> chatModel(int turns)
{
    static const auto home = std::filesystem::temp_directory_path() /
                             ("tarvik-bench-" + tarvik::Uuid::random().string());
    ::setenv("TARVIK_HOME", home.c_str(), 1);
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
    auto model = TarvikMacModel::scratch();
    TarvikMacChat chat;
    chat.id = tarvik::Uuid::random();
    chat.title = "Habit tracker";
    std::vector<TarvikLinkTurn> kept;
    for (int index = 0; index < turns; ++index) {
        TarvikLinkTurn turn;
        turn.id = tarvik::Uuid::random();
        turn.chat = chat.id;
        turn.author = index % 2 ? TarvikLinkTurn::Author::tarvik : TarvikLinkTurn::Author::person;
        turn.text =
            index % 2 == 0 ? "How do I count the streak of habit " + std::to_string(index) + "?"
            : index % 3 == 0
                ? "Count the days done in a row:\n\n```swift\nlet streak = days.prefix { $0.done }.count\n```\n\n"
                  "Then show it under the title."
                : "Keep the **last day done** and compare it with today when the app opens.";
        kept.push_back(std::move(turn));
    }
    chat.turns = tarvik::SharedVector<TarvikLinkTurn>(std::move(kept));
    TarvikMacLibrary library;
    library.folders.push_back(TarvikMacFolder{tarvik::Uuid::random(), "Chats", {std::move(chat)}, true});
    const tarvik::Uuid opened = library.folders.front().chats.front().id;
    model->library = std::move(library);
    model->open(opened);
    return model;
}

void BM_OpenLibraryChat(benchmark::State& state)
{
    auto model = chatModel(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto owner = std::make_shared<TarvikPhoneConversations>(*model, TarvikPhoneConversations::Services{});
        state.ResumeTiming();
        owner->openOpenChat();
        TestHost host(TarvikPhoneDemo::make(*model, {}, owner), {430, 932});
        host.setScale(2);
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_OpenLibraryChat)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_LiveTokenOwnerWork(benchmark::State& state)
{
    auto model = chatModel(2000);
    auto owner = std::make_shared<TarvikPhoneConversations>(*model, TarvikPhoneConversations::Services{});
    owner->openOpenChat();
    benchmark::DoNotOptimize(owner->blocks());
    TarvikMacModel::Live live;
    live.id = tarvik::Uuid::random();
    live.chat = *model->openChatID.peek();
    live.agent = "orb";
    for (auto _ : state) {
        live.text += " token";
        model->live = live;
        benchmark::DoNotOptimize(owner->blocks());
    }
}
BENCHMARK(BM_LiveTokenOwnerWork)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        if (times.contains("BM_OpenLibraryChat/20") && times.contains("BM_OpenLibraryChat/2000"))
            std::printf("opening a library chat of 2,000 turns against 20: %.2fx (target at most 2x)\n",
                        times.at("BM_OpenLibraryChat/2000") / times.at("BM_OpenLibraryChat/20"));
        if (times.contains("BM_LiveTokenOwnerWork"))
            std::printf("the owner's work for one live token under 2,000 turns: %.3f ms (target under 1 ms)\n",
                        times.at("BM_LiveTokenOwnerWork") / 1000.0);
    });
}
