// Opening a chat in the main window that holds one huge turn (1 and 12 MiB, as a library from before
// the message limit may hold, or a phone filed) against one whose turn is of ordinary length: the
// open and the first frame after it, all of it on the window's thread; the person's turn and the
// agent's. Target: under a frame (16 ms) however large the stored turn is.

#include "GuiBenchMain.hpp"

#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/RequestLimits.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikViews/TestHost.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using tarvik::views::TestHost;
using tarvik::views::View;

// Pasted prose of `bytes` bytes: words and lines of ordinary width.
std::string pastedProse(std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + 100);
    for (int line = 0; text.size() < bytes; ++line)
        text += "Line " + std::to_string(line) + " of the notes the phone sent over, with a few more words to wrap.\n";
    text.resize(bytes);
    return text;
}

// A chat of a question and its answer; the person's question or the agent's answer is `bytes` long.
TarvikMacChat hugeTurnChat(std::size_t bytes, TarvikLinkTurn::Author huge)
{
    TarvikMacChat chat;
    chat.id = tarvik::Uuid::random();
    chat.title = "Notes";
    for (const auto author : {TarvikLinkTurn::Author::person, TarvikLinkTurn::Author::tarvik}) {
        TarvikLinkTurn turn;
        turn.id = tarvik::Uuid::random();
        turn.chat = chat.id;
        turn.author = author;
        turn.text = author == huge ? pastedProse(bytes) : "Thanks, I have read them.";
        turn.at = tarvik::Date::fromUnix(1'700'000'000);
        turn.agent = author == TarvikLinkTurn::Author::tarvik ? std::optional<std::string>("orb") : std::nullopt;
        chat.turns.push_back(std::move(turn));
    }
    return chat;
}

void BM_OpenChatWithOneTurnOfSize(benchmark::State& state)
{
    const auto home = std::filesystem::temp_directory_path() / ("tarvik-bench-" + tarvik::Uuid::random().string());
    ::setenv("TARVIK_HOME", home.c_str(), 1);
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
    {
        auto model = TarvikMacModel::scratch();
        model->auth.setStage(TarvikOrbAuth::Stage::signedIn("ada@example.org"));
        const auto huge = state.range(1) == 0 ? TarvikLinkTurn::Author::person : TarvikLinkTurn::Author::tarvik;
        const TarvikMacChat other = hugeTurnChat(200, huge);
        const TarvikMacChat measured = hugeTurnChat(static_cast<std::size_t>(state.range(0)), huge);
        model->library.mutate([&](TarvikMacLibrary& library) {
            library.add(other, std::nullopt);
            library.add(measured, std::nullopt);
        });
        TestHost host(View(TarvikOrbWindow(*model)), {1240, 800});
        model->open(other.id);
        host.frame();
        for (auto _ : state) {
            model->open(measured.id);
            host.frame();
            state.PauseTiming();
            model->open(other.id);
            host.frame();
            state.ResumeTiming();
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}
// Second argument: 0 for the person's turn, 1 for the agent's.
BENCHMARK(BM_OpenChatWithOneTurnOfSize)
    ->ArgsProduct({{200, tarvik::http::maxMessageBytes, 1 << 20, 12 << 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        const std::string longest = "BM_OpenChatWithOneTurnOfSize/" + std::to_string(tarvik::http::maxMessageBytes) +
                                    "/iterations:5";
        for (const char* huge : {"BM_OpenChatWithOneTurnOfSize/1048576/iterations:5",
                                 "BM_OpenChatWithOneTurnOfSize/12582912/iterations:5"})
            if (times.contains(huge) && times.contains(longest))
                std::printf("%s / a turn as long as a message may be: %.2fx (target at most 1.2x)\n", huge,
                            times.at(huge) / times.at(longest));
    });
}
