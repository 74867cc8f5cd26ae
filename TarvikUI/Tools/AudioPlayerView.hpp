#pragma once

#include "TarvikViews/View.hpp"

#include <string>

// A compact player for an audio address: play and pause, a seek bar and the times. Nothing loads
// before the first press of play.
struct TarvikAudioPlayerView {
    std::string url;

    explicit TarvikAudioPlayerView(std::string url) : url(std::move(url)) {}

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
