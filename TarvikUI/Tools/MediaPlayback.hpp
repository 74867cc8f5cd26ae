#pragma once

#include "TarvikViews/MediaPlayer.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// What a player view knows of its playback: the player once made, whether it plays, how far it
// got and how long the item is, and whether it failed. The view keeps one for its identity and
// draws again after every `onChange`. Main thread only.
struct TarvikMediaPlayback {
    using Content = tarvik::views::MediaPlayerFactory::Content;

    std::string url;
    Content content = Content::audio;
    std::shared_ptr<tarvik::views::MediaPlayer> player;
    bool playing = false;
    double progress = 0;
    double duration = 0;
    std::optional<int> observer;
    bool failed = false;
    // Run after a callback of the player changed something.
    std::function<void()> onChange;

    static constexpr double callbackSeconds = 0.2;

    TarvikMediaPlayback(std::string url, Content content) : url(std::move(url)), content(content) {}
    ~TarvikMediaPlayback();
    TarvikMediaPlayback(const TarvikMediaPlayback&) = delete;
    TarvikMediaPlayback& operator=(const TarvikMediaPlayback&) = delete;

    // Makes the player and registers the time callback; playback does not start.
    void prepare();
    // Play, or pause while playing; the first press makes the player.
    void toggle();
    // Moves to a fraction of the duration, clamped to 0 … 1; nothing before the duration is known.
    void seek(double fraction);
    // What each time callback does with the position.
    void tick(double seconds);
    // Leaving the screen: the callback removed, the player paused and released.
    void teardown();
};
