// The attach sheet's plugins level asks the keychain for every service it lists on each rendering;
// with the desktop's real Secret Service behind it a keystroke in its search field must stay quick.

#include "GuiBenchMain.hpp"

#include "Support/PrivateSessionBus.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/SecretServiceStore.hpp"
#include "TarvikUI/Composer/AttachSheet.hpp"
#include "TarvikUI/Connectors/Keychain.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <cstdlib>

namespace {

using namespace tarvik::views;

// A keyring daemon of the benchmark's own on a private session bus, its login collection unlocked.
struct PrivateKeyring {
    tarvik::testing::PrivateSessionBus bus;
    tarvik::testing::TempFolder home;
    bool started = false;

    PrivateKeyring()
    {
        std::filesystem::create_directories(home / "run");
        const char* path = std::getenv("PATH");
        tarvik::Process::Options options;
        options.arguments = {"gnome-keyring-daemon", "--unlock", "--components=secrets", "--daemonize"};
        options.environment = {{"PATH", path ? path : "/usr/bin:/bin"},
                               {"HOME", home.path().string()},
                               {"XDG_RUNTIME_DIR", (home / "run").string()},
                               {"DBUS_SESSION_BUS_ADDRESS", bus.address()}};
        options.input = "bench";
        options.timeout = std::chrono::seconds(20);
        options.contained = false;
        const auto result = tarvik::Process::run(options);
        started = result.exitedNormally() && result.exitCode == 0;
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    }
};

void BM_PluginsLevelRendering(benchmark::State& state)
{
    PrivateKeyring keyring;
    if (!keyring.started || !tarvik::SecretServiceStore::answers(std::chrono::seconds(5))) {
        state.SkipWithError("no Secret Service could be started on a private bus");
        return;
    }
    TarvikKeychain::useStore(std::make_shared<tarvik::SecretServiceStore>());
    TarvikKeychain::set("sk_test_bench", tarvik::connectorKind::keychainAccount(TarvikConnectorKind::stripe));
    TarvikAttachSheet sheet;
    sheet.debugInitialPlugins = true;
    TestHost host(View(sheet), {390, 844});
    host.find(kind("TextField")).tap();
    int keystroke = 0;
    // Each iteration is one keystroke and the rendering it causes.
    for (auto _ : state) {
        if (++keystroke % 2 == 1)
            host.type("s");
        else
            host.press(Key::deleteBackward);
        host.frame();
    }
    TarvikKeychain::remove(tarvik::connectorKind::keychainAccount(TarvikConnectorKind::stripe));
}
BENCHMARK(BM_PluginsLevelRendering)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        printFrameTarget(times, "BM_PluginsLevelRendering", "plugins level rendering", 8);
    });
}
