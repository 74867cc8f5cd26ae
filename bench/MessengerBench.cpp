// The messenger. Its first frame at scale 2 in a phone-sized window with 1,000 peers beside the same
// with 20 (target: at most 2x, since rows are built only as they come into view). Also what the
// gallery's owner spends making the 1,000 rows from a system state with a chat for each.
#include "TarvikMacApp/Gallery/MessengerDemo.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikUI/Chat/MessengerScreen.hpp"
#include "TarvikViews/TestHost.hpp"

#include "GuiBenchMain.hpp"
#include <QImage>

#include <benchmark/benchmark.h>

using namespace tarvik::views;

namespace {

// Each field follows from the index alone, apart from the clock, so a list of 20 has the same mix
// as the start of a list of 1,000 and the two differ only in length.
std::vector<TarvikChatPeer> manyPeers(int count)
{
    const auto& looks = TarvikAgentPalette::sanctioned();
    const double now = tarvik::SystemClock::shared().now().sinceReferenceDate;
    std::vector<TarvikChatPeer> peers;
    for (int index = 0; index < count; ++index) {
        TarvikChatPeer peer;
        peer.id = "agent-" + std::to_string(index);
        peer.name = "Agent " + std::to_string(index);
        // Every fifth peer is a team: index 4 gives Team{4}, index 9 gives Team{2}. The others go
        // round the palette, which must not be empty for the modulo.
        if (index % 5 == 4)
            peer.kind = TarvikChatPeer::Team{index % 7};
        else
            peer.kind = TarvikChatPeer::Agent{looks[static_cast<std::size_t>(index) % looks.size()]};
        peer.presence = index % 3 == 0 ? TarvikPresence::busy : TarvikPresence::online;
        peer.lastMessage = "The latest word in chat " + std::to_string(index) + ", long enough to be cut at the tail.";
        // Each peer is an hour older than the one before it, so the list is made newest first.
        peer.lastAt = tarvik::Date{now - index * 3600.0};
        peer.unread = index % 4;
        peers.push_back(std::move(peer));
    }
    return peers;
}

void BM_MessengerFirstFrame(benchmark::State& state)
{
    const auto peers = manyPeers(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The host is made inside the loop because only a new one has a first frame to draw. Its
        // construction and destruction are therefore timed too.
        TestHost host(View(TarvikMessengerScreen{peers}), {390, 844});
        host.setScale(2);
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_MessengerFirstFrame)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MessengerDemoPeers(benchmark::State& state)
{
    TarvikSystemState system;
    const double now = tarvik::SystemClock::shared().now().sinceReferenceDate;
    // 7919 shares no factor with 1000, so the remainders take each value from 0 to 999 once, out
    // of order: index 1 is 919 minutes old, index 2 is 838. No two chats share a time, and the
    // times do not follow the ids.
    for (int index = 0; index < 1000; ++index)
        system.chats["agent-" + std::to_string(index)] = {
            {tarvik::Uuid::random(), TarvikChatMessage::Agent{"agent-" + std::to_string(index), "Agent"}, "Done.",
             tarvik::Date{now - (index * 7919 % 1000) * 60.0}}};
    // The state is filled once, before the loop, so only the making of the peers is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikMessengerDemo::peers(system, {}));
}
BENCHMARK(BM_MessengerDemoPeers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The names carry the Arg value, so they must change along with the registration above. If
    // either size was not run, no ratio is printed.
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        const auto few = times.find("BM_MessengerFirstFrame/20");
        const auto many = times.find("BM_MessengerFirstFrame/1000");
        if (few != times.end() && many != times.end())
            std::printf("messenger first frame: %.2f ms with 20 peers, %.2f ms with 1,000: %.2fx (target at most 2x)\n",
                        few->second, many->second, many->second / few->second);
    });
}
