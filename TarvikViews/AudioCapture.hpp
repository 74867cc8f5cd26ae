#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace tarvik::views {

// Records the default audio input as 16 kHz mono 16-bit samples in buffers of 1,024 frames. The
// buffer handler runs on the capture's own audio thread and must only hand the samples on.
// Views reach new captures through `AudioCaptureFactory::shared()`; tests put a fake there.
class AudioCapture {
public:
    static constexpr int sampleRate = 16000;
    static constexpr std::size_t framesPerBuffer = 1024;
    using BufferHandler = std::function<void(std::span<const std::int16_t> samples)>;

    virtual ~AudioCapture() = default;
    // False when there is no default input or it failed to start; nothing is then kept running and
    // the handler is dropped.
    virtual bool start(BufferHandler onBuffer) = 0;
    // Stops recording and drops the handler; no buffer is handed on after it returns.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// Makes the captures of the application: Qt Multimedia's unless another factory was set.
class AudioCaptureFactory {
public:
    virtual ~AudioCaptureFactory() = default;
    virtual std::unique_ptr<AudioCapture> make() = 0;

    static AudioCaptureFactory& shared();
    // Replaces the factory in use; nullptr restores Qt Multimedia's.
    static void setShared(std::shared_ptr<AudioCaptureFactory> factory);
};

} // namespace tarvik::views
