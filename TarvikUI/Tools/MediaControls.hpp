#pragma once

#include "TarvikUI/Tools/MediaPlayback.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>

// The controls the audio and video players share, drawn from a playback; `changed` draws the
// view again after an action.
namespace TarvikMediaControls {

// The round play/pause button, disabled once the item failed.
tarvik::views::View playButton(tarvik::views::ViewContext& context,
                               const std::shared_ptr<TarvikMediaPlayback>& playback, std::function<void()> changed);
// The 4-point progress bar; a tap seeks to where it landed.
tarvik::views::View progressBar(tarvik::views::ViewContext& context,
                                const std::shared_ptr<TarvikMediaPlayback>& playback, std::function<void()> changed);
// Elapsed time on the left; the duration, or the unavailable text, on the right.
tarvik::views::View times(tarvik::views::ViewContext& context, const TarvikMediaPlayback& playback);

} // namespace TarvikMediaControls
