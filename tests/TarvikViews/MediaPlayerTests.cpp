/*
 * Plays a generated tone through the toolkit's media backend and checks the duration, the periodic
 * time callbacks and seeking. wav() builds the file in memory and a loopback server hands it out
 * under /tone.wav. The player's progress arrives through the event loop, so each wait goes through
 * runUntil() or pumps events itself. A player that fails on a computer without audio output skips
 * the test.
 */
#include "Support/LoopbackServer.hpp"
#include "TarvikViews/MediaPlayer.hpp"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace tarvik::views;

namespace media_player_real_test {

// One channel of 16-bit samples at 8 kHz: a quiet tone `seconds` long, as a WAV file.
std::string wav(int seconds)
{
    constexpr std::uint32_t rate = 8000;
    const std::uint32_t samples = rate * static_cast<std::uint32_t>(seconds);
    std::string data;
    for (std::uint32_t i = 0; i < samples; ++i) {
        // The peak of 2000 is far below the 16-bit limit of 32767, so the cast cannot overflow.
        const auto value = static_cast<std::int16_t>(2000 * std::sin(2 * M_PI * 440 * i / rate));
        // WAV stores samples low byte first, so the order of these two pushes matters.
        data.push_back(static_cast<char>(value & 0xFF));
        data.push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    const auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    };
    const auto le16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    };
    // The first size counts what follows it: 36 header bytes plus the samples. Three seconds give
    // 24000 samples, so 48000 data bytes and a size of 48036.
    return "RIFF" + le32(36 + static_cast<std::uint32_t>(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
           le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(static_cast<std::uint32_t>(data.size())) +
           data;
}

// Runs the main loop until `done` holds, looking again after each event it handles, or until ten
// seconds went by.
bool runUntil(const std::function<bool()>& done)
{
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // The timer also wakes the loop below, which could otherwise wait forever for an event when
    // nothing happens.
    QObject::connect(&deadline, &QTimer::timeout, [&late] { late = true; });
    deadline.start(std::chrono::seconds(10));
    while (!done() && !late)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Asked once more, so a condition that came true together with the deadline still counts.
    return done();
}

} // namespace media_player_real_test

using namespace media_player_real_test;

TEST(QtMediaPlayer, PlaysAWavFromTheNetworkWithTimeCallbacksAndSeeks)
{
    tarvik::testing::LoopbackServer server;
    server.reply("/tone.wav", {.body = wav(3), .contentType = "audio/wav"});
    {
        // The toolkit sets up its media backend once per process, and what GStreamer and PulseAudio
        // make for it then is kept until the process ends: not a leak of a player's.
#if defined(__SANITIZE_ADDRESS__)
        const __lsan::ScopedDisabler processLifetime;
#endif
        static_cast<void>(QMediaDevices::audioOutputs());
        static_cast<void>(
            MediaPlayerFactory::shared().make(server.url("/tone.wav"), MediaPlayerFactory::Content::audio));
    }
    const auto player = MediaPlayerFactory::shared().make(server.url("/tone.wav"), MediaPlayerFactory::Content::audio);
    std::vector<double> times;
    const int token = player->addPeriodicTimeObserver(0.2, [&](double seconds) { times.push_back(seconds); });
    player->play();
    // The duration is not finite until the player knows it; a failure ends the wait early too.
    ASSERT_TRUE(runUntil([&] { return std::isfinite(player->duration()) || player->failed(); }));
    if (player->failed() && QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "this computer has no audio output, so nothing can play";
    ASSERT_FALSE(player->failed());
    EXPECT_NEAR(player->duration(), 3, 0.1);
    ASSERT_TRUE(runUntil([&] { return times.size() >= 3; }));
    player->seek(2.5);
    ASSERT_TRUE(runUntil([&] { return player->currentTime() >= 2.4; }));
    player->removeTimeObserver(token);
    const std::size_t seen = times.size();
    // 600 ms is three intervals of 0.2 s, long enough for a callback that was still registered to
    // show up.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < settle)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_LE(times.size(), seen) << "a removed callback runs no more";
}
