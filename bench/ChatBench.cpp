// The agent chat. Opening a chat of 5,000 messages against one of 50 (first frame of the chat
// screen, 390 × 844; target at most 2x: rows are built only as they come into view), and appending
// one message to the 5,000 with the frame that scrolls to it (target under 8 ms). Saving the system
// state after one new message, in a document of 5,000 messages and 20 MiB of pictures, until it is
// on disk, against writeAtomically of the same bytes (target at most 1.5x); "main thread" is what
// the save holds the main thread for, the encoding and writing happening on the saver's worker.
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikUI/Chat/AgentChatScreen.hpp"
#include "TarvikUI/Team/SystemState.hpp"
#include "TarvikViews/DesktopNotifier.hpp"
#include "TarvikViews/TestHost.hpp"

#include "GuiBenchMain.hpp"
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

using namespace tarvik::views;

namespace {

// Does nothing with what it is given, so that a benchmark run puts no notifications on the desktop
// of whoever runs it.
struct QuietNotifier final : DesktopNotifier {
    void prepare() override {}
    void post(DesktopNotification) override {}
};

// Even indexes are written by the person and odd ones by the agent. Dates rise by one per index
// (message 3 is dated 1003), so messages made in index order are also in date order.
TarvikChatMessage benchMessage(int index)
{
    TarvikChatMessage message{tarvik::Uuid::random(), TarvikChatMessage::Person{},
                              "Message " + std::to_string(index) + ": how is the build of the habit tracker going?",
                              tarvik::Date{1000.0 + index}};
    if (index % 2 == 1)
        message.author = TarvikChatMessage::Agent{"forge", "Forge"};
    return message;
}

std::vector<TarvikChatMessage> benchMessages(int count)
{
    std::vector<TarvikChatMessage> messages;
    for (int index = 0; index < count; ++index)
        messages.push_back(benchMessage(index));
    return messages;
}

std::shared_ptr<TarvikAgentChatModel> benchChat(int count)
{
    // A function-local static runs its initialiser once, so the quiet notifier is in place before
    // the first chat is created and is not replaced by later calls. The returned true only gives
    // the static a value.
    static const auto setUp = [] {
        DesktopNotifier::setShared(std::make_shared<QuietNotifier>());
        return true;
    }();
    static_cast<void>(setUp);
    TarvikChatPeer peer{"forge", "Forge", "forge", TarvikChatPeer::Agent{}};
    // The roster may have no such entry; the peer then keeps the default Agent set above.
    if (const auto entry = TarvikAgentRoster::entry("forge"))
        peer.kind = TarvikChatPeer::Agent{entry->look};
    // Both callbacks are empty, so nothing answers a message and the timings hold only the
    // screen's own work.
    return TarvikAgentChatModel::create(
        peer, benchMessages(count), [](std::string, std::optional<std::string>, std::stop_token, auto) {},
        [](std::string, auto, std::stop_token, auto) {});
}

void BM_OpenChat(benchmark::State& state)
{
    const auto chat = benchChat(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The model is shared but the host is new each time, so every iteration is a first frame.
        // The host's teardown falls inside the timing too.
        TestHost host(View(TarvikAgentChatScreen{chat, [] {}}), {390, 844});
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_OpenChat)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_AppendMessage(benchmark::State& state)
{
    const auto chat = benchChat(5000);
    TestHost host(View(TarvikAgentChatScreen{chat, [] {}}), {390, 844});
    host.render();
    // Carries on from the 5,000 messages numbered 0 to 4999. The list grows by one per iteration,
    // so later iterations run on a slightly longer chat.
    int index = 5000;
    for (auto _ : state) {
        chat->messages.mutate([&](auto& list) { list.push_back(benchMessage(index++)); });
        // Moves time on by one frame before rendering, so the scroll that the new message sets off
        // is part of the measured frame.
        host.advance(1.0 / 60);
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_AppendMessage)->Unit(benchmark::kMillisecond);

// 5,000 messages over ten chats, twenty of them carrying a picture of 1 MiB.
TarvikSystemState benchState()
{
    TarvikSystemState state;
    // A fixed seed gives the same picture bytes in each run, so saves and plain writes handle
    // equal content.
    std::mt19937 random(7);
    for (int index = 0; index < 5000; ++index) {
        auto message = benchMessage(index);
        // Picks indexes 0, 250 and so on to 4750, twenty in all. Each is a multiple of 10, so all
        // the pictures end up in the chat agent-0, the one the save benchmark appends to.
        if (index % 250 == 0) {
            tarvik::Bytes picture(std::size_t(1) << 20);
            for (auto& byte : picture)
                byte = static_cast<std::uint8_t>(random());
            message.attachments.push_back(
                {tarvik::Uuid::random(), "Photo", TarvikChatAttachment::Kind::image, std::move(picture)});
        }
        state.chats["agent-" + std::to_string(index % 10)].push_back(std::move(message));
    }
    return state;
}

// Points TARVIK_HOME at a folder of its own for as long as it lives. The destructor flushes the
// saver before deleting, because a save still under way on the worker could otherwise write into a
// folder that is being removed.
struct ChatBenchHome {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("tarvik-chat-bench-" + tarvik::Uuid::random().string());
    ChatBenchHome() { ::setenv("TARVIK_HOME", folder.c_str(), 1); }
    ~ChatBenchHome()
    {
        tarvik::BackgroundSaver::shared().flush();
        std::filesystem::remove_all(folder);
    }
};

void BM_SaveSystemState(benchmark::State& state)
{
    const ChatBenchHome home;
    TarvikSystemState document = benchState();
    // One untimed save, waited for, so that the first measured iteration starts with a saved
    // document and an idle saver.
    TarvikSystemStore::save(document);
    tarvik::BackgroundSaver::shared().flush();
    int index = 5000;
    double mainThread = 0;
    for (auto _ : state) {
        document.chats["agent-0"].push_back(benchMessage(index++));
        const auto start = std::chrono::steady_clock::now();
        TarvikSystemStore::save(document);
        // Only the call to save counts here; the flush after it, which waits for the disk, belongs
        // to the iteration's time but not to this sum.
        mainThread += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        tarvik::BackgroundSaver::shared().flush();
    }
    state.counters["main thread ms"] = mainThread / static_cast<double>(state.iterations());
}
// Most of the work is on another thread, which the main thread's CPU time would miss, so wall time
// is used. This also adds /real_time to the benchmark's name, which main relies on to find it.
BENCHMARK(BM_SaveSystemState)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteAtomicallySameBytes(benchmark::State& state)
{
    const ChatBenchHome home;
    std::filesystem::create_directories(home.folder);
    TarvikSystemState document = benchState();
    // Brings the document to the state that the first measured save writes, so both benchmarks
    // handle the same number of messages.
    document.chats["agent-0"].push_back(benchMessage(5000));
    // Encoding happens before the loop, which leaves the file write alone as the yardstick.
    const std::string text = tarvik::json::dump(tarvik::json::encode(document));
    state.counters["MiB"] = static_cast<double>(text.size()) / (1 << 20);
    for (auto _ : state)
        tarvik::writeAtomically(home.folder / "same-bytes.json", text);
}
BENCHMARK(BM_WriteAtomicallySameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        if (times.contains("BM_OpenChat/50") && times.contains("BM_OpenChat/5000"))
            std::printf("opening 5,000 messages against 50: %.2fx (target at most 2x)\n",
                        times.at("BM_OpenChat/5000") / times.at("BM_OpenChat/50"));
        printFrameTarget(times, "BM_AppendMessage", "one message appended, with its scroll", 8);
        // The keys carry the suffix that UseRealTime adds; without it the lookup would find
        // nothing and the line would silently not be printed.
        if (times.contains("BM_SaveSystemState/real_time") && times.contains("BM_WriteAtomicallySameBytes/real_time"))
            std::printf("system state save against writeAtomically: %.2fx (target at most 1.5x)\n",
                        times.at("BM_SaveSystemState/real_time") / times.at("BM_WriteAtomicallySameBytes/real_time"));
    });
}
