// The attach sheet's plugins level asks the keychain for every service it lists on each rendering,
// and so does the composer's "#" picker; with the desktop's real Secret Service behind them a
// keystroke in the sheet's search field, or in a "#" tag, must stay quick.

#include "GuiBenchMain.hpp"

#include "Support/PrivateSessionBus.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/SecretServiceStore.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Composer/AttachSheet.hpp"
#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikViews/Observation.hpp"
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
        try {
            const auto result = tarvik::Process::run(options);
            started = result.exitedNormally() && result.exitCode == 0;
        } catch (const tarvik::Process::Error&) {
            // No daemon on this computer: the measurements that need it say so and the rest run.
            started = false;
        }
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

struct TagPage {
    Tracked<std::string>* text;
    Tracked<std::vector<TarvikComposerAttachment>>* attachments;
    Tracked<TarvikMode>* mode;

    View body() const
    {
        return VStack({Spacer(), View(TarvikComposerView{
                                     .text = Binding<std::string>(*text),
                                     .attachments = Binding<std::vector<TarvikComposerAttachment>>(*attachments),
                                     .mode = Binding<TarvikMode>(*mode),
                                 })});
    }
};

void BM_HashTagKeystroke(benchmark::State& state)
{
    PrivateKeyring keyring;
    if (!keyring.started || !tarvik::SecretServiceStore::answers(std::chrono::seconds(5))) {
        state.SkipWithError("no Secret Service could be started on a private bus");
        return;
    }
    TarvikKeychain::useStore(std::make_shared<tarvik::SecretServiceStore>());
    TarvikKeychain::set("sk_test_bench", tarvik::connectorKind::keychainAccount(TarvikConnectorKind::stripe));
    Tracked<std::string> text{std::string("charge the card with #st")};
    Tracked<std::vector<TarvikComposerAttachment>> attachments;
    Tracked<TarvikMode> mode{TarvikMode::build};
    TestHost host(View(TagPage{&text, &attachments, &mode}), {390, 844});
    host.frame();
    int keystroke = 0;
    // Typing a letter of the tag and taking it back: each is one keystroke and its rendering.
    for (auto _ : state) {
        std::string next = text.peek();
        if (++keystroke % 2 == 1)
            next += "r";
        else
            next.pop_back();
        text = std::move(next);
        host.frame();
    }
    TarvikKeychain::remove(tarvik::connectorKind::keychainAccount(TarvikConnectorKind::stripe));
}
BENCHMARK(BM_HashTagKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        printFrameTarget(times, "BM_PluginsLevelRendering", "plugins level rendering", 8);
        printFrameTarget(times, "BM_HashTagKeystroke", "keystroke in a \"#\" tag of the composer", 8);
    });
}
