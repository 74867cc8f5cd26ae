#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

// Why a recognition ended early. `cancelledCode` and `interruptedCode` mark a recognition that was
// stopped on purpose (the owner cancelled it, or it was torn down); every other code is a failure
// of the decoder.
struct SpeechError {
    int code = 0;
    std::string message;

    static constexpr int cancelledCode = 216;
    static constexpr int interruptedCode = 301;
    bool isCancellation() const { return code == cancelledCode || code == interruptedCode; }
};

// The audio of one recognition: 16 kHz mono 16-bit samples appended as they are captured, then
// ended. `append` runs on the audio thread and only queues the samples.
class SpeechAudioRequest {
public:
    static constexpr int sampleRate = 16000;
    // One dictation takes at most this much audio; what comes after it is dropped and the audio
    // counts as ended, so the decoder gives its final result.
    static constexpr std::size_t maximumSamples = 60 * sampleRate;

    virtual ~SpeechAudioRequest() = default;
    virtual void append(std::span<const std::int16_t> samples) = 0;
    virtual void endAudio() = 0;
};

// A running recognition. The result handler is called on the recogniser's own worker.
class SpeechRecognitionTask {
public:
    virtual ~SpeechRecognitionTask() = default;
    // Stops decoding; a handler call still on its way may arrive afterwards.
    virtual void cancel() = 0;
};

class SpeechRecognizer {
public:
    // Called with the best text so far and whether it is final, or with an error alone.
    using ResultHandler =
        std::function<void(std::optional<std::string> text, bool isFinal, std::optional<SpeechError> error)>;

    virtual ~SpeechRecognizer() = default;
    virtual bool isAvailable() const = 0;
    virtual bool supportsOnDeviceRecognition() const = 0;
    virtual std::shared_ptr<SpeechAudioRequest> makeRequest(bool onDeviceOnly) = 0;
    // Decodes what the request receives: a partial result after every appended buffer, the final
    // result once the audio has ended.
    virtual std::unique_ptr<SpeechRecognitionTask> recognitionTask(std::shared_ptr<SpeechAudioRequest> request,
                                                                   ResultHandler handler) = 0;
};

// The local recogniser for a locale ("en_US", "en-GB.UTF-8"): PocketSphinx's US English model when
// the language is English and the model's files are installed; none for any other language.
std::shared_ptr<SpeechRecognizer> speechRecognizer(std::string_view locale);

// Why `speechRecognizer` gives none for English on this machine, or nothing when it gives one.
std::optional<std::string> speechModelMissing();

} // namespace tarvik
