/*
 * Turns queued audio samples into text with PocketSphinx, on one worker thread per recognition.
 * The caller gets a recogniser for its locale, makes a request, starts a task on it and appends
 * audio; the worker takes each buffer, feeds the decoder and calls the result handler until the
 * audio ends or the task is cancelled. One decoder serves the whole process under a lock, so
 * recognitions started together run one after another.
 */
#include "TarvikPlatform/SpeechRecognizer.hpp"

#include <pocketsphinx.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace tarvik {

namespace {

// Debian's US English model (pocketsphinx-en-us).
constexpr const char* modelFolder = "/usr/share/pocketsphinx/model/en-us";

std::string modelPath(std::string_view name)
{
    return std::string(modelFolder) + "/" + std::string(name);
}

// The language part of a locale identifier, in lower case ("en" of "en_US.UTF-8").
std::string languageOf(std::string_view locale)
{
    const auto end = locale.find_first_of("_-.@");
    std::string language(locale.substr(0, end));
    std::ranges::transform(language, language.begin(), [](unsigned char c) { return std::tolower(c); });
    return language;
}

struct DecoderDeleter {
    void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};
using Decoder = std::unique_ptr<ps_decoder_t, DecoderDeleter>;

// Loading the model takes a while, so one decoder is kept for the process and lent to one
// recognition at a time.
class DecoderPool {
public:
    static DecoderPool& shared()
    {
        static DecoderPool pool;
        return pool;
    }

    // The decoder, or none when the model cannot be loaded; the caller holds `lock` while using it.
    ps_decoder_t* acquire(std::unique_lock<std::mutex>& lock)
    {
        // Locked before the load, so two first recognitions cannot both load the model. The lock
        // stays with the caller even when no decoder comes back.
        lock = std::unique_lock(m_mutex);
        // A failed load is remembered and not tried again while the process runs.
        if (!m_decoder && !m_failed) {
            const std::string hmm = modelPath("en-us");
            const std::string lm = modelPath("en-us.lm.bin");
            const std::string dict = modelPath("cmudict-en-us.dict");
            cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                                           dict.c_str(), "-logfn", "/dev/null", nullptr);
            if (config) {
                m_decoder.reset(ps_init(config));
                cmd_ln_free_r(config);
            }
            m_failed = !m_decoder;
        }
        return m_decoder.get();
    }

private:
    std::mutex m_mutex;
    Decoder m_decoder;
    bool m_failed = false;
};

// Hands samples from the appending thread to the worker. Each change wakes a single waiter, so one
// queue should serve one recognition.
class QueuedAudio final : public SpeechAudioRequest {
public:
    void append(std::span<const std::int16_t> samples) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_ended)
                return;
            // `m_received` never exceeds `maximumSamples`, so this cannot wrap. With 959,000 of
            // the 960,000 samples in, a buffer of 1,600 has 1,000 taken and 600 dropped, and the
            // audio ends.
            const std::size_t room = maximumSamples - m_received;
            const std::size_t taken = std::min(room, samples.size());
            m_pending.emplace_back(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(taken));
            m_received += taken;
            m_ended = m_received >= maximumSamples;
        }
        m_arrived.notify_one();
    }

    void endAudio() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_arrived.notify_one();
    }

    // The next buffer; none once the audio has ended and everything was taken, or on a stop.
    std::optional<std::vector<std::int16_t>> next(std::stop_token stop)
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait(lock, stop, [this] { return m_ended || !m_pending.empty(); });
        // The wait also returns on a stop, which wins over buffers still queued; an empty queue
        // without a stop means the audio has ended.
        if (stop.stop_requested() || m_pending.empty())
            return std::nullopt;
        auto buffer = std::move(m_pending.front());
        m_pending.pop_front();
        return buffer;
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_arrived;
    std::deque<std::vector<std::int16_t>> m_pending;
    std::size_t m_received = 0;
    bool m_ended = false;
};

std::optional<std::string> hypothesis(ps_decoder_t* decoder)
{
    int32 score = 0;
    // The text belongs to the decoder and is null while nothing is recognised, hence the check and
    // the copy.
    const char* text = ps_get_hyp(decoder, &score);
    if (!text)
        return std::nullopt;
    return std::string(text);
}

void decode(std::stop_token stop, QueuedAudio& audio, const SpeechRecognizer::ResultHandler& handler)
{
    // Held until this function returns, handler calls included, so a handler that waits for
    // another recognition would block both.
    std::unique_lock<std::mutex> lent;
    ps_decoder_t* decoder = DecoderPool::shared().acquire(lent);
    if (!decoder) {
        handler(std::nullopt, false, SpeechError{1, "The speech model could not be loaded."});
        return;
    }
    if (ps_start_utt(decoder) < 0) {
        handler(std::nullopt, false, SpeechError{2, "The decoder did not start."});
        return;
    }
    while (auto buffer = audio.next(stop)) {
        if (ps_process_raw(decoder, buffer->data(), buffer->size(), FALSE, FALSE) < 0) {
            // The decoder is shared, so the utterance is closed before the next recognition
            // borrows it.
            ps_end_utt(decoder);
            handler(std::nullopt, false, SpeechError{3, "The decoder failed on the audio."});
            return;
        }
        handler(hypothesis(decoder), false, std::nullopt);
    }
    // Closing the utterance finishes the search on the last audio, so the final text has to be
    // read after it.
    ps_end_utt(decoder);
    // `next` returns nothing both at the end of the audio and on a stop; the token tells them
    // apart.
    if (stop.stop_requested()) {
        handler(std::nullopt, false, SpeechError{SpeechError::cancelledCode, "The recognition was cancelled."});
        return;
    }
    // Audio without recognised words gives an empty final text rather than none.
    handler(hypothesis(decoder).value_or(std::string()), true, std::nullopt);
}

// The worker shares ownership of the queue, so the queue outlives the caller's pointer. Destroying
// the task requests a stop and joins the worker, so a handler must not destroy its own task.
class PocketSphinxTask final : public SpeechRecognitionTask {
public:
    PocketSphinxTask(std::shared_ptr<QueuedAudio> audio, SpeechRecognizer::ResultHandler handler)
        : m_worker([audio = std::move(audio), handler = std::move(handler)](std::stop_token stop) {
              decode(stop, *audio, handler);
          })
    {}

    void cancel() override { m_worker.request_stop(); }

private:
    std::jthread m_worker;
};

class PocketSphinxRecognizer final : public SpeechRecognizer {
public:
    bool isAvailable() const override { return !speechModelMissing(); }
    bool supportsOnDeviceRecognition() const override { return true; }
    std::shared_ptr<SpeechAudioRequest> makeRequest(bool) override { return std::make_shared<QueuedAudio>(); }

    std::unique_ptr<SpeechRecognitionTask> recognitionTask(std::shared_ptr<SpeechAudioRequest> request,
                                                           ResultHandler handler) override
    {
        // A null request ends in the same exception as one of another type.
        auto audio = std::dynamic_pointer_cast<QueuedAudio>(std::move(request));
        if (!audio)
            throw std::invalid_argument("a request of another recogniser");
        return std::make_unique<PocketSphinxTask>(std::move(audio), std::move(handler));
    }
};

} // namespace

// Tests only that the files exist, not that they load; a path that cannot be examined counts as
// missing.
std::optional<std::string> speechModelMissing()
{
    for (const char* name : {"en-us/mdef", "en-us.lm.bin", "cmudict-en-us.dict"}) {
        std::error_code error;
        if (!std::filesystem::exists(modelPath(name), error))
            return "The US English speech model is not installed (" + modelPath(name) +
                   " is missing; it comes with the package pocketsphinx-en-us).";
    }
    return std::nullopt;
}

std::shared_ptr<SpeechRecognizer> speechRecognizer(std::string_view locale)
{
    if (languageOf(locale) != "en" || speechModelMissing())
        return nullptr;
    return std::make_shared<PocketSphinxRecognizer>();
}

} // namespace tarvik
