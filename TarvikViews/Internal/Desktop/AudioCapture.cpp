/*
 * Records mono 16-bit audio from the default input and hands it to the caller's handler in
 * equal-sized buffers. start() creates a thread, builds the audio source on it and points that
 * source at a sink that reassembles samples; stop() takes all of this down again. The Qt audio
 * objects are touched only by calls run on that thread, while an atomic flag carries the running
 * state back to other threads. Callers get their captures from a factory held in a mutex-guarded
 * slot, which setShared() can replace.
 */
#include "TarvikViews/AudioCapture.hpp"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace tarvik::views {

namespace {

// Where the audio source writes: cuts what arrives into whole 1,024-frame buffers and hands each to
// the handler, on the audio thread.
class BufferCutter final : public QIODevice {
public:
    explicit BufferCutter(AudioCapture::BufferHandler handler) : m_handler(std::move(handler))
    {
        m_buffer.reserve(AudioCapture::framesPerBuffer);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    // Leftovers carry over between calls, so any write length works: 3 bytes give one sample and
    // leave 1 byte in m_pending. With 1,024 frames per buffer, 1,500 samples give one handler call
    // and leave 476 in m_buffer, which are dropped if the sink is deleted before it fills.
    qint64 writeData(const char* data, qint64 length) override
    {
        // A sample split between two writes waits for its second byte.
        qint64 used = 0;
        while (used < length) {
            m_pending[m_pendingBytes++] = data[used++];
            if (m_pendingBytes < 2)
                continue;
            std::int16_t sample = 0;
            std::memcpy(&sample, m_pending, sizeof sample);
            m_pendingBytes = 0;
            m_buffer.push_back(sample);
            if (m_buffer.size() == AudioCapture::framesPerBuffer) {
                m_handler(m_buffer);
                // Clearing keeps the reserved capacity, so the next buffer fills without
                // allocating.
                m_buffer.clear();
            }
        }
        return length;
    }

private:
    AudioCapture::BufferHandler m_handler;
    std::vector<std::int16_t> m_buffer;
    char m_pending[2] = {};
    int m_pendingBytes = 0;
};

// Qt Multimedia's source on the default input, owned by a thread of its own with its own event
// loop, so capture neither waits for nor slows the interface.
class QtAudioCapture final : public AudioCapture {
public:
    ~QtAudioCapture() override { stop(); }

    // A non-null m_thread means an earlier start has not been stopped: the new handler is ignored
    // and the current state returned. After a device error that state is false, and stop() must
    // run before another start can succeed.
    bool start(BufferHandler onBuffer) override
    {
        if (m_thread)
            return m_running;
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return false;
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return false;

        m_thread = std::make_unique<QThread>();
        m_context = std::make_unique<QObject>();
        // A call queued to an object runs on the thread the object lives in, so this is what puts
        // the blocks below on the audio thread.
        m_context->moveToThread(m_thread.get());
        m_thread->start();
        bool started = false;
        // Blocking until the setup has run keeps the by-reference captures valid and lets
        // `started` be read right after.
        QMetaObject::invokeMethod(
            m_context.get(),
            [&] {
                m_source = new QAudioSource(device, format);
                // Room for two buffers: with 1,024 frames of 2 bytes each, 4,096 bytes.
                m_source->setBufferSize(static_cast<qsizetype>(framesPerBuffer * 2 * sizeof(std::int16_t)));
                m_sink = new BufferCutter(std::move(onBuffer));
                m_sink->open(QIODevice::WriteOnly);
                QObject::connect(m_source, &QAudioSource::stateChanged, m_context.get(), [this](QAudio::State state) {
                    if (state == QAudio::StoppedState && m_source->error() != QAudio::NoError)
                        m_running = false;
                });
                m_source->start(m_sink);
                started = m_source->error() == QAudio::NoError && m_source->state() != QAudio::StoppedState;
            },
            Qt::BlockingQueuedConnection);
        m_running = started;
        if (!started)
            stop();
        return started;
    }

    // Returns at once if nothing was started. It must not be called from the buffer handler: that
    // runs on the audio thread, and a blocking queued call to one's own thread deadlocks.
    void stop() override
    {
        if (!m_thread)
            return;
        QMetaObject::invokeMethod(
            m_context.get(),
            [this] {
                if (m_source)
                    m_source->stop();
                // The source goes first because it holds a pointer to the sink it writes to.
                delete m_source;
                delete m_sink;
                m_source = nullptr;
                m_sink = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_running = false;
        // The event loop must have ended before the context and the thread object are destroyed;
        // destroying a running QThread aborts the program.
        m_thread->quit();
        m_thread->wait();
        m_context.reset();
        m_thread.reset();
    }

    bool isRunning() const override { return m_running; }

private:
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_context;
    // Made, used and deleted on the audio thread only.
    QAudioSource* m_source = nullptr;
    BufferCutter* m_sink = nullptr;
    // Atomic because the state handler clears it on the audio thread while callers read it from
    // theirs.
    std::atomic<bool> m_running = false;
};

class QtAudioCaptureFactory final : public AudioCaptureFactory {
public:
    std::unique_ptr<AudioCapture> make() override { return std::make_unique<QtAudioCapture>(); }
};

std::mutex& captureFactoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<AudioCaptureFactory>& captureFactorySlot()
{
    static std::shared_ptr<AudioCaptureFactory> factory;
    return factory;
}

} // namespace

AudioCaptureFactory& AudioCaptureFactory::shared()
{
    std::lock_guard lock(captureFactoryMutex());
    auto& factory = captureFactorySlot();
    if (!factory)
        factory = std::make_shared<QtAudioCaptureFactory>();
    return *factory;
}

// Passing null empties the slot, so the next shared() builds the Qt factory again.
void AudioCaptureFactory::setShared(std::shared_ptr<AudioCaptureFactory> factory)
{
    std::lock_guard lock(captureFactoryMutex());
    captureFactorySlot() = std::move(factory);
}

} // namespace tarvik::views
