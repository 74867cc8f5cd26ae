#pragma once

#include "TarvikViews/LoadedImage.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarvik::views {

// A player that streams one audio or video address. Used on the main thread only; every callback
// runs there too. Views reach new players through `MediaPlayerFactory::shared()`; tests put a
// fake factory there with `setShared`.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Moves to `seconds` from the start.
    virtual void seek(double seconds) = 0;
    // The playback position in seconds.
    virtual double currentTime() const = 0;
    // The item's length in seconds: not a number until it is known, infinite for a live stream.
    virtual double duration() const = 0;
    // Whether the item turned out not to be playable (a bad address, an unknown format, no network).
    virtual bool failed() const = 0;
    // Calls `callback` with the position every `interval` seconds until removed by its token.
    virtual int addPeriodicTimeObserver(double interval, std::function<void(double seconds)> callback) = 0;
    virtual void removeTimeObserver(int token) = 0;
    // The latest video frame, none before the first or for audio.
    virtual std::optional<LoadedImage> currentFrame() const = 0;
    // Called whenever a new video frame is there to draw.
    virtual void setFrameCallback(std::function<void()> callback) = 0;
};

// Makes the players of the application: Qt Multimedia's unless another factory was set.
class MediaPlayerFactory {
public:
    enum class Content { audio, video };

    virtual ~MediaPlayerFactory() = default;
    virtual std::shared_ptr<MediaPlayer> make(const std::string& url, Content content) = 0;

    static MediaPlayerFactory& shared();
    // Replaces the factory in use; nullptr restores Qt Multimedia's.
    static void setShared(std::shared_ptr<MediaPlayerFactory> factory);
};

} // namespace tarvik::views
