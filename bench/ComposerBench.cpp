// Typing into the main window's composer: a key pressed in a very long draft must cost what it
// costs in a short one, so that a pasted log never freezes the window.

#include "GuiBenchMain.hpp"

#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikViews/TestHost.hpp"

#include <cstdlib>
#include <filesystem>

namespace {

using tarvik::views::Key;
using tarvik::views::TestHost;
using tarvik::views::View;

// A pasted build log of `bytes` bytes: lines of ordinary width, as a person would paste.
std::string pastedLog(std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + 100);
    for (int line = 0; text.size() < bytes; ++line)
        text += "[" + std::to_string(line) + "] compiling src/module_" + std::to_string(line % 97) +
                ".cpp: warning: unused variable 'value' [-Wunused-variable]\n";
    text.resize(bytes);
    return text;
}

void BM_KeystrokeInADraftOfSize(benchmark::State& state)
{
    const auto home = std::filesystem::temp_directory_path() / ("tarvik-bench-" + tarvik::Uuid::random().string());
    ::setenv("TARVIK_HOME", home.c_str(), 1);
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
    {
        auto model = TarvikMacModel::scratch();
        model->auth.setStage(TarvikOrbAuth::Stage::signedIn("ada@example.org"));
        TestHost host(View(TarvikOrbWindow(*model)), {1240, 800});
        host.frame();
        host.find(tarvik::views::kind("TextField")).type("");
        host.commit(pastedLog(static_cast<std::size_t>(state.range(0))));
        host.frame();
        int keystroke = 0;
        for (auto _ : state) {
            if (++keystroke % 2 == 1)
                host.type("a");
            else
                host.press(Key::deleteBackward);
            host.frame();
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}
BENCHMARK(BM_KeystrokeInADraftOfSize)->Arg(1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        printFrameTarget(times, "BM_KeystrokeInADraftOfSize/1048576", "keystroke in a 1 MB draft", 16);
    });
}
