/*
 * Plays a spoken phrase into a private sound server and checks that dictation, using the machine's
 * own services and a real recogniser, turns it into text. The server comes up first, then
 * PULSE_SERVER points this process at it, and only then does dictation start, so that it listens
 * to the test's input and not the user's. The permission answer and the results travel through one
 * MainQueue, which the test has to drain itself. A missing model, phrase or working sound server
 * skips the test; later problems fail it.
 */
#include "TarvikUI/Composer/Dictation.hpp"

#include "Support/ScopedEnvironment.hpp"
#include "Support/SpokenPhrase.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/Process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dictation_capture_tests {

// A sound server of the test's own with one null sink; what is played there is heard on the default
// input, a plain source over the sink's monitor (Qt lists no monitor as an input).
class PrivateSoundServer {
public:
    // Setup problems are stored in m_missing instead of being thrown, and the constructor returns
    // early. Check that missing() is empty before relying on address() or play().
    explicit PrivateSoundServer(const std::filesystem::path& folder) : m_folder(folder)
    {
        const char* path = std::getenv("PATH");
        m_environment = {{"PATH", path ? path : "/usr/bin:/bin"},
                         {"HOME", folder.string()},
                         {"XDG_RUNTIME_DIR", (folder / "run").string()},
                         {"PULSE_RUNTIME_PATH", (folder / "pulse").string()}};
        std::filesystem::create_directories(folder / "run");
        for (const char* tool : {"pulseaudio", "paplay", "pactl"})
            if (!tarvik::Process::locate(tool, m_environment["PATH"], folder)) {
                m_missing = std::string(tool) + " is not installed";
                return;
            }
        // Daemonised, it returns once the server answers.
        const auto result = run({"pulseaudio", "-n", "--daemonize=yes", "--exit-idle-time=-1", "--use-pid-file=yes",
                                 "-F", "/dev/null", "-L",
                                 "module-native-protocol-unix socket=" + socket() + " auth-anonymous=1", "-L",
                                 "module-null-sink sink_name=tarvik_null", "-L",
                                 "module-remap-source master=tarvik_null.monitor source_name=tarvik_microphone"});
        if (!result.exitedNormally() || result.exitCode != 0) {
            m_missing = "the sound server did not start: " + result.output;
            return;
        }
        // Set before the default source is chosen, so the destructor still shuts the daemon down
        // when pactl fails.
        m_started = true;
        auto environment = m_environment;
        // The clients need the socket address spelled out, because the server listens at a path
        // inside the test's folder.
        environment["PULSE_SERVER"] = address();
        const auto chosen = run({"pactl", "set-default-source", "tarvik_microphone"}, environment);
        if (chosen.exitCode != 0)
            m_missing = "the sound server took no default input: " + chosen.output;
    }
    ~PrivateSoundServer()
    {
        // The kill runs with m_environment, the same runtime paths the daemon was started with, so
        // it finds this server's PID file.
        if (m_started)
            run({"pulseaudio", "--kill"});
    }

    const std::string& missing() const { return m_missing; }
    std::string address() const { return "unix:" + socket(); }
    tarvik::Process::Result play(const std::filesystem::path& wav)
    {
        auto environment = m_environment;
        environment["PULSE_SERVER"] = address();
        return run({"paplay", wav.string()}, environment);
    }

private:
    std::string socket() const { return (m_folder / "native").string(); }
    tarvik::Process::Result run(std::vector<std::string> arguments,
                                std::optional<std::map<std::string, std::string>> environment = std::nullopt)
    {
        tarvik::Process::Options options;
        options.arguments = std::move(arguments);
        // Without an explicit environment the command gets m_environment, which has no
        // PULSE_SERVER.
        options.environment = environment.value_or(m_environment);
        options.timeout = std::chrono::seconds(60);
        options.contained = false;
        return tarvik::Process::run(options);
    }

    std::filesystem::path m_folder;
    std::map<std::string, std::string> m_environment;
    std::string m_missing;
    bool m_started = false;
};

TEST(DictationCapture, HearsThePhrasePlayedIntoTheDefaultInput)
{
    if (const auto missing = tarvik::speechModelMissing())
        GTEST_SKIP() << *missing;
    const tarvik::testing::TempFolder folder;
    const auto phrase = tarvik::testing::SpokenPhrase::make(folder.path());
    if (phrase.samples.empty())
        GTEST_SKIP() << phrase.missing;
    PrivateSoundServer server(folder.path() / "sound");
    if (!server.missing().empty())
        GTEST_SKIP() << server.missing();
    // Declared after the server, so it is destroyed before the server is shut down.
    const tarvik::testing::ScopedEnvironment pulse("PULSE_SERVER", server.address());

    tarvik::MainQueue queue;
    auto services = TarvikDictation::Services::machine();
    services.recognizer = [] { return tarvik::speechRecognizer("en_US"); };
    services.queue = &queue;
    // The answer is posted, not called in place, so start() returns while permission is still
    // pending. The drain after start() is what delivers it.
    services.requestPermission = [&queue](std::function<void(bool)> answer) {
        queue.post([answer = std::move(answer)] { answer(true); });
    };
    const auto dictation = TarvikDictation::make(std::move(services));
    dictation->start();
    queue.drain();
    ASSERT_TRUE(dictation->isListening()) << dictation->phase().message;

    const auto played = server.play(folder / "phrase.wav");
    ASSERT_EQ(played.exitCode, 0) << played.output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Results may come well after playback ends, and they show up only when the queue is drained
    // here. The loop leaves at the first text, or after about 60 seconds.
    while (dictation->transcript().empty() && std::chrono::steady_clock::now() < deadline)
        queue.waitAndDrain(std::chrono::milliseconds(500));
    ASSERT_FALSE(dictation->transcript().empty()) << "partial results arrived";
    // Copied before stop() so the text can be compared across the teardown.
    const std::string heard = dictation->transcript();
    dictation->stop();
    EXPECT_EQ(dictation->phase(), TarvikDictation::Phase::idle());
    EXPECT_EQ(dictation->transcript(), heard) << "stop keeps what was heard";
}

} // namespace dictation_capture_tests
