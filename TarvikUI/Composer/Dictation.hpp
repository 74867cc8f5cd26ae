#pragma once

#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/SpeechRecognizer.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikViews/AudioCapture.hpp"
#include "TarvikViews/Observation.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The composer's speech-to-text controller: listens to the default input, streams the audio to the
// local recogniser and publishes the phase, the running transcript, the waveform's bars and when
// listening began. Main thread only; results of the audio thread and the recogniser's worker are
// handed to the main queue. Made through `make`, since those results hold it weakly.
class TarvikDictation : public std::enable_shared_from_this<TarvikDictation> {
public:
    struct Phase {
        enum class Kind { unavailable, idle, requesting, listening };
        Kind kind = Kind::idle;
        // The text to show; only an unavailable phase carries one.
        std::string message;

        static Phase unavailable(std::string message) { return {Kind::unavailable, std::move(message)}; }
        static Phase idle() { return {Kind::idle, {}}; }
        static Phase requesting() { return {Kind::requesting, {}}; }
        static Phase listening() { return {Kind::listening, {}}; }
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    // What a dictation runs on. `machine()` gives this desktop's: the recogniser for the current
    // locale, the default audio input, a permission that is granted on the next turn of the main
    // queue, the application's main queue and clock, and a uniform draw for the meter.
    struct Services {
        // The recogniser for the current locale, or none.
        std::function<std::shared_ptr<tarvik::SpeechRecognizer>()> recognizer;
        std::function<std::unique_ptr<tarvik::views::AudioCapture>()> audio;
        // Answers on the main queue, later; true only when dictation may listen.
        std::function<void(std::function<void(bool granted)>)> requestPermission;
        tarvik::MainQueue* queue = nullptr;
        const tarvik::Clock* clock = nullptr;
        // A value drawn uniformly from [0, 1].
        std::function<double()> uniform;

        static Services machine();
    };

    static constexpr std::size_t barCount = 28;
    static constexpr double restingLevel = 0.15;
    static constexpr double lowestLevel = 0.2;
    static constexpr double highestLevel = 0.85;
    static constexpr double meterInterval = 0.05;

    static std::shared_ptr<TarvikDictation> make(Services services = Services::machine());
    ~TarvikDictation();
    TarvikDictation(const TarvikDictation&) = delete;
    TarvikDictation& operator=(const TarvikDictation&) = delete;

    const Phase& phase() const { return m_phase.get(); }
    const std::string& transcript() const { return m_transcript.get(); }
    // The waveform's bars, oldest first; always `barCount` of them.
    const std::vector<double>& levels() const { return m_levels.get(); }
    const std::optional<tarvik::Date>& speechStartedAt() const { return m_speechStartedAt.get(); }
    bool isArmed() const;
    bool isListening() const;

    // Begins a dictation: asks for permission, then starts the recogniser and the capture. Whatever
    // is left of an earlier dictation is torn down first.
    void start();
    // Ends the dictation and keeps the transcript.
    void stop();
    // Ends the dictation and empties the transcript.
    void cancel();
    void disarm() { cancel(); }

private:
    struct Private {};

public:
    TarvikDictation(Private, Services services);

private:
    void permissionAnswered(bool granted, unsigned generation);
    void received(std::optional<std::string> text, bool isFinal, std::optional<tarvik::SpeechError> error,
                  unsigned generation);
    void finishListening(bool keepTranscript);
    void startMeter();
    void tickMeter();
    void audioLimitReached(unsigned generation);

    Services m_services;
    tarvik::views::Tracked<Phase> m_phase{Phase::idle()};
    tarvik::views::Tracked<std::string> m_transcript;
    tarvik::views::Tracked<std::vector<double>> m_levels{std::vector<double>(barCount, restingLevel)};
    tarvik::views::Tracked<std::optional<tarvik::Date>> m_speechStartedAt;

    std::unique_ptr<tarvik::views::AudioCapture> m_audio;
    std::shared_ptr<tarvik::SpeechAudioRequest> m_request;
    std::unique_ptr<tarvik::SpeechRecognitionTask> m_task;
    tarvik::MainQueue::Timer m_meterTimer;
    tarvik::MainQueue::Timer m_limitTimer;
    bool m_cancelRequested = false;
    // Tells the answers of an earlier dictation (a late permission, a result still on its way)
    // from those of the current one.
    unsigned m_generation = 0;
};
