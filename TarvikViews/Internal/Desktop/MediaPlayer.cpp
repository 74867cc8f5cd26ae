/*
 * Plays a media address through Qt and hands out players from one shared factory. A player wires
 * its outputs and signals before it sets the source, then the signals fill the state its methods
 * read: the newest video frame and a failure flag. Callers learn of a new frame through a callback
 * and then fetch it with currentFrame(), while time observers are timers that report the position
 * at their interval. The factory is made on first use unless setShared() has put another in the
 * slot, with one mutex guarding that slot.
 */
#include "TarvikViews/MediaPlayer.hpp"

#include <QAudioOutput>
#include <QImage>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace tarvik::views {

namespace {

// Frames are drawn at most this wide, so a video of any size costs a bounded picture per frame.
constexpr int largestFrameWidth = 1920;

class QtMediaPlayer final : public MediaPlayer {
public:
    QtMediaPlayer(const std::string& url, MediaPlayerFactory::Content content)
    {
        m_player.setAudioOutput(&m_audio);
        if (content == MediaPlayerFactory::Content::video) {
            m_player.setVideoSink(&m_sink);
            QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, &m_player, [this](const QVideoFrame& frame) {
                QImage image = frame.toImage();
                // A frame that can't be converted is skipped, so the last good picture stays
                // current and no callback runs.
                if (image.isNull())
                    return;
                // The height follows the width: a 3840x2160 frame becomes 1920x1080, and a
                // 1280x720 one is kept as it is.
                if (image.width() > largestFrameWidth)
                    image = image.scaledToWidth(largestFrameWidth, Qt::SmoothTransformation);
                // A new image replaces the pointer instead of being painted into the old one, so
                // whoever still holds an earlier frame sees it unchanged.
                m_frame = std::make_shared<const QImage>(std::move(image));
                if (m_onFrame)
                    m_onFrame();
            });
        }
        // Once set, the flag stays set for the life of the player; pausing, seeking or playing
        // again does not clear it.
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player, [this] { m_failed = true; });
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
                         [this](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::InvalidMedia)
                                 m_failed = true;
                         });
        // The source comes last so that an error raised while it loads already finds the handlers
        // connected.
        m_player.setSource(QUrl(QString::fromStdString(url)));
    }

    ~QtMediaPlayer() override
    {
        // The observers go before the player stops, so none of them is called during the shutdown.
        m_timers.clear();
        m_player.stop();
    }

    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    void seek(double seconds) override { m_player.setPosition(static_cast<qint64>(std::llround(seconds * 1000))); }
    double currentTime() const override { return static_cast<double>(m_player.position()) / 1000; }
    double duration() const override
    {
        const qint64 milliseconds = m_player.duration();
        // Qt gives 0 until the length is known, which callers see as NaN; 90500 milliseconds
        // become 90.5 seconds.
        return milliseconds > 0 ? static_cast<double>(milliseconds) / 1000 : std::numeric_limits<double>::quiet_NaN();
    }
    bool failed() const override { return m_failed; }

    int addPeriodicTimeObserver(double interval, std::function<void(double)> callback) override
    {
        const int token = ++m_lastToken;
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(static_cast<int>(std::lround(interval * 1000)));
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
                         [this, callback = std::move(callback)] { callback(currentTime()); });
        timer->start();
        m_timers[token] = std::move(timer);
        return token;
    }
    void removeTimeObserver(int token) override { m_timers.erase(token); }

    std::optional<LoadedImage> currentFrame() const override
    {
        if (!m_frame)
            return std::nullopt;
        return LoadedImage(m_frame, 1);
    }
    void setFrameCallback(std::function<void()> callback) override { m_onFrame = std::move(callback); }

private:
    // The outputs outlive the player that writes into them.
    QAudioOutput m_audio;
    QVideoSink m_sink;
    QMediaPlayer m_player;
    bool m_failed = false;
    std::shared_ptr<const QImage> m_frame;
    std::function<void()> m_onFrame;
    // Raised before use, so the first token is 1 and no token is given twice.
    int m_lastToken = 0;
    std::map<int, std::unique_ptr<QTimer>> m_timers;
};

class QtMediaPlayerFactory final : public MediaPlayerFactory {
public:
    std::shared_ptr<MediaPlayer> make(const std::string& url, Content content) override
    {
        return std::make_shared<QtMediaPlayer>(url, content);
    }
};

std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<MediaPlayerFactory>& factorySlot()
{
    static std::shared_ptr<MediaPlayerFactory> factory;
    return factory;
}

} // namespace

MediaPlayerFactory& MediaPlayerFactory::shared()
{
    std::lock_guard lock(factoryMutex());
    auto& factory = factorySlot();
    if (!factory)
        factory = std::make_shared<QtMediaPlayerFactory>();
    return *factory;
}

// Passing null empties the slot, and the next shared() call then builds the Qt factory again.
void MediaPlayerFactory::setShared(std::shared_ptr<MediaPlayerFactory> factory)
{
    std::lock_guard lock(factoryMutex());
    factorySlot() = std::move(factory);
}

} // namespace tarvik::views
