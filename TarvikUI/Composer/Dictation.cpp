/*
 * Takes a dictation through asynchronous steps: start asks for permission, the answer opens the
 * recogniser and the microphone, and results return over the main queue until a final result, an
 * error or the caller ends it. Callbacks into the controller hold it weakly, and all but the
 * meter's carry the generation they were made for, so late answers fall away. The teardown of
 * task, request, capture and timers sits in finishListening, which start also runs first.
 */
#include "TarvikUI/Composer/Dictation.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

#include <chrono>
#include <random>

namespace {

std::chrono::milliseconds milliseconds(double seconds)
{
    // The cast drops any fraction of a millisecond; the meter's 0.05 seconds give 50.
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

std::vector<double> restingLevels()
{
    return std::vector<double>(TarvikDictation::barCount, TarvikDictation::restingLevel);
}

} // namespace

TarvikDictation::Services TarvikDictation::Services::machine()
{
    Services services;
    // The locale is read when a dictation asks for its recogniser, so a change of language counts
    // from the next dictation on.
    services.recognizer = [] { return tarvik::speechRecognizer(TarvikL10n::currentLocale()); };
    services.audio = [] { return tarvik::views::AudioCaptureFactory::shared().make(); };
    // Outside a sandbox this desktop has no speech permission to ask for: the answer is yes, given
    // on the next turn of the main queue as a prompt's answer would be.
    services.requestPermission = [](std::function<void(bool)> answer) {
        tarvik::MainQueue::shared().post([answer = std::move(answer)] { answer(true); });
    };
    services.queue = &tarvik::MainQueue::shared();
    services.clock = &tarvik::SystemClock::shared();
    // The engine sits behind a shared pointer so that copies of this function go on with one
    // sequence instead of each repeating it.
    services.uniform = [engine = std::make_shared<std::minstd_rand>(std::random_device{}())] {
        return std::uniform_real_distribution<double>(0, 1)(*engine);
    };
    return services;
}

std::shared_ptr<TarvikDictation> TarvikDictation::make(Services services)
{
    // make_shared needs a public constructor; the Private tag keeps other callers to this
    // function. A controller not owned by a shared_ptr would get an empty weak_from_this, and no
    // answer would reach it.
    return std::make_shared<TarvikDictation>(Private{}, std::move(services));
}

TarvikDictation::TarvikDictation(Private, Services services) : m_services(std::move(services))
{}

TarvikDictation::~TarvikDictation()
{
    if (m_task)
        m_task->cancel();
    if (m_audio)
        m_audio->stop();
}

bool TarvikDictation::isArmed() const
{
    const auto kind = m_phase.get().kind;
    // Waiting for permission counts as armed, so the composer's button can change before the
    // microphone opens.
    return kind == Phase::Kind::requesting || kind == Phase::Kind::listening;
}

bool TarvikDictation::isListening() const
{
    return m_phase.get().kind == Phase::Kind::listening;
}

void TarvikDictation::start()
{
    // Leftovers of an earlier dictation (one that failed while its microphone kept recording) go
    // first, so that two captures never run at once.
    finishListening(true);
    // Answers carrying an older number are ignored from here on.
    const unsigned generation = ++m_generation;
    m_cancelRequested = false;
    m_transcript = std::string();
    m_speechStartedAt = std::nullopt;
    // Also replaces an unavailable phase, which finishListening leaves standing, so a failed
    // dictation can be tried again.
    m_phase = Phase::requesting();
    std::weak_ptr<TarvikDictation> weak = weak_from_this();
    m_services.requestPermission([weak, generation](bool granted) {
        if (const auto self = weak.lock())
            self->permissionAnswered(granted, generation);
    });
}

void TarvikDictation::permissionAnswered(bool granted, unsigned generation)
{
    if (generation != m_generation)
        return;
    if (!granted) {
        m_phase = Phase::unavailable(TarvikL10n::s("composer.dictate.denied"));
        return;
    }
    // A stop or cancel while the permission was pending leaves the generation unchanged; without
    // this check the microphone would open after the person had ended the dictation.
    if (m_cancelRequested) {
        m_phase = Phase::idle();
        return;
    }
    const auto recognizer = m_services.recognizer ? m_services.recognizer() : nullptr;
    if (!recognizer || !recognizer->isAvailable()) {
        m_phase = Phase::unavailable(TarvikL10n::s("composer.dictate.unavailable"));
        return;
    }
    m_request = recognizer->makeRequest(recognizer->supportsOnDeviceRecognition());
    auto audio = m_services.audio ? m_services.audio() : nullptr;
    // The audio thread only hands each buffer to the request, which it holds itself.
    const bool started = audio && audio->start([request = m_request](std::span<const std::int16_t> samples) {
        request->append(samples);
    });
    if (!started) {
        m_phase = Phase::unavailable(TarvikL10n::s("composer.dictate.unavailable"));
        return;
    }
    // Kept only once it has started, so a set m_audio means a capture that must be stopped.
    m_audio = std::move(audio);
    m_speechStartedAt = m_services.clock->now();
    m_phase = Phase::listening();
    startMeter();
    std::weak_ptr<TarvikDictation> weak = weak_from_this();
    const auto post = m_services.queue->poster();
    // The recogniser reports from its worker, so the result crosses to the main queue before the
    // controller is touched. The detour also means that m_task is set by the time received looks
    // at it.
    m_task = recognizer->recognitionTask(m_request, [weak, post, generation](std::optional<std::string> text,
                                                                             bool isFinal,
                                                                             std::optional<tarvik::SpeechError> error) {
        post([weak, text = std::move(text), isFinal, error = std::move(error), generation]() mutable {
            if (const auto self = weak.lock())
                self->received(std::move(text), isFinal, std::move(error), generation);
        });
    });
    // One dictation takes at most a minute of audio; then the recogniser gives its final result.
    m_limitTimer = m_services.queue->after(
        std::chrono::seconds(tarvik::SpeechAudioRequest::maximumSamples / tarvik::SpeechAudioRequest::sampleRate),
        [weak, generation] {
            if (const auto self = weak.lock())
                self->audioLimitReached(generation);
        });
}

void TarvikDictation::received(std::optional<std::string> text, bool isFinal, std::optional<tarvik::SpeechError> error,
                               unsigned generation)
{
    // What arrives after the recognition was torn down, or from an earlier dictation, is stale.
    if (generation != m_generation || !m_task)
        return;
    if (error) {
        // Once some words have arrived, an error changes nothing: they stay, and the phase remains
        // listening until stop, cancel or a new start.
        if (error->isCancellation() || !m_transcript.peek().empty())
            return;
        // Set before the teardown, which keeps an unavailable phase but would turn a listening one
        // to idle.
        m_phase = Phase::unavailable(TarvikL10n::s("composer.dictate.unavailable"));
        // Nothing may keep recording behind a dictation the composer no longer shows as listening.
        finishListening(false);
        return;
    }
    // Each result replaces the whole transcript; one without text leaves the last in place.
    if (text)
        m_transcript = std::move(*text);
    if (isFinal)
        finishListening(true);
}

void TarvikDictation::audioLimitReached(unsigned generation)
{
    // Only the microphone and the request's input end here. The task must stay, because received
    // drops results without one and the final result is still to come.
    if (generation != m_generation || !m_audio)
        return;
    m_audio->stop();
    if (m_request)
        m_request->endAudio();
}

void TarvikDictation::stop()
{
    // Matters while a permission is pending; start clears it again.
    m_cancelRequested = true;
    finishListening(true);
}

void TarvikDictation::cancel()
{
    m_cancelRequested = true;
    m_transcript = std::string();
    finishListening(false);
}

// Can run in any phase, also with nothing to tear down, since each resource is checked first.
void TarvikDictation::finishListening(bool keepTranscript)
{
    m_meterTimer.cancel();
    m_limitTimer.cancel();
    m_levels = restingLevels();
    if (m_request)
        m_request->endAudio();
    if (m_task) {
        m_task->cancel();
        // Stopping does not raise the generation, so the empty task is what makes received drop
        // results already queued.
        m_task.reset();
    }
    m_request.reset();
    if (m_audio) {
        m_audio->stop();
        m_audio.reset();
    }
    if (!keepTranscript)
        m_transcript = std::string();
    m_speechStartedAt = std::nullopt;
    // An unavailable phase stays so that its message can still be read.
    if (m_phase.peek().kind != Phase::Kind::unavailable)
        m_phase = Phase::idle();
}

void TarvikDictation::startMeter()
{
    m_meterTimer.cancel();
    m_levels = restingLevels();
    std::weak_ptr<TarvikDictation> weak = weak_from_this();
    m_meterTimer = m_services.queue->every(milliseconds(meterInterval), [weak] {
        if (const auto self = weak.lock())
            self->tickMeter();
    });
}

void TarvikDictation::tickMeter()
{
    // The bars show that audio is running, not how loud it is: a draw of 0.5 gives 0.2 + 0.65 *
    // 0.5 = 0.525.
    const double drawn = lowestLevel + (highestLevel - lowestLevel) * m_services.uniform();
    // The oldest bar goes and a new one joins at the end, so the count stays at 28, which at 50 ms
    // a step spans 1.4 seconds.
    std::vector<double> levels(m_levels.peek().begin() + 1, m_levels.peek().end());
    levels.push_back(m_audio && m_audio->isRunning() ? drawn : restingLevel);
    m_levels = std::move(levels);
}
