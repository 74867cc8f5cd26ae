/*
 * Runs one media player and mirrors its state for the views. `toggle` makes the player on first
 * use, the periodic callback feeds `tick`, and `teardown` lets the player go; a later `toggle`
 * makes a new one.
 */
#include "TarvikUI/Tools/MediaPlayback.hpp"

#include <algorithm>
#include <cmath>

TarvikMediaPlayback::~TarvikMediaPlayback()
{
    if (observer && player)
        player->removeTimeObserver(*observer);
}

void TarvikMediaPlayback::prepare()
{
    player = tarvik::views::MediaPlayerFactory::shared().make(url, content);
    if (!player)
        return;
    // The playback owns the player and removes the callback before it goes, so `this` outlives it.
    observer = player->addPeriodicTimeObserver(callbackSeconds, [this](double seconds) {
        tick(seconds);
        if (onChange)
            onChange();
    });
}

void TarvikMediaPlayback::toggle()
{
    if (!player)
        prepare();
    // Making the player can fail; `playing` then stays false.
    if (!player)
        return;
    if (playing)
        player->pause();
    else
        player->play();
    playing = !playing;
}

void TarvikMediaPlayback::seek(double fraction)
{
    if (!player || duration <= 0)
        return;
    // `clamp` would let NaN through, so it becomes 0 first.
    fraction = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    player->seek(fraction * duration);
    progress = fraction;
}

void TarvikMediaPlayback::tick(double seconds)
{
    if (!player)
        return;
    const double itemDuration = player->duration();
    // An unusable duration leaves the last good one in place.
    if (std::isfinite(itemDuration) && itemDuration > 0)
        duration = itemDuration;
    progress = duration > 0 ? std::min(seconds / duration, 1.0) : 0;
    // At the end `playing` turns false, so the next `toggle` calls play instead of pause.
    if (progress >= 1)
        playing = false;
    if (player->failed()) {
        failed = true;
        playing = false;
    }
}

void TarvikMediaPlayback::teardown()
{
    // The callback is removed while the player is still held, since removal needs it.
    if (observer && player)
        player->removeTimeObserver(*observer);
    observer.reset();
    if (player)
        player->pause();
    player.reset();
    playing = false;
}
