#pragma once

#include "TarvikViews/View.hpp"

#include <string>

// A video address played in the card: its frames at 16:9, at most 280 points high, under controls
// of our own (play and pause, a seek bar, the times). The player is made when the view first
// shows and paused whenever it leaves the screen; playback starts only when the person asks.
struct TarvikVideoPlayerView {
    std::string url;

    explicit TarvikVideoPlayerView(std::string url) : url(std::move(url)) {}

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
