/*
 * Builds the play button, the progress bar and the time labels from the current values of a
 * playback. Each call draws a snapshot; the button and the bar also keep the shared playback for
 * their actions, change it through `toggle` or `seek`, and then run `changed` so that the caller
 * can draw the new values.
 */
#include "TarvikUI/Tools/MediaControls.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Tools/MediaKind.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;

namespace TarvikMediaControls {

View playButton(ViewContext& context, const std::shared_ptr<TarvikMediaPlayback>& playback,
                std::function<void()> changed)
{
    const bool playing = playback->playing;
    return Button(
               [playback, changed] {
                   // The state changes before `changed` runs, so the redraw picks the new symbol
                   // and label.
                   playback->toggle();
                   changed();
               },
               ZStack({Circle().fill(tarvik::themed(context, Colors::inverse())),
                       SystemImage(playing ? "pause.fill" : "play.fill")
                           .font(Font::system(17, Font::Weight::semibold))
                           .foregroundColor(tarvik::themed(context, Colors::textInverse()))})
                   .frame({.width = 44, .height = 44}))
        .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
        .accessibilityLabel(TarvikL10n::s(playing ? "media.pause" : "media.play"))
        .disabled(playback->failed);
}

View progressBar(ViewContext& context, const std::shared_ptr<TarvikMediaPlayback>& playback,
                 std::function<void()> changed)
{
    // `tick` bounds progress above but not below, so the bar clamps both ends before using it as a
    // width.
    const double progress = std::clamp(playback->progress, 0.0, 1.0);
    const Color track = tarvik::themed(context, Colors::separator());
    const Color fill = tarvik::themed(context, Colors::textPrimary());
    // The size callback writes the width and the tap handler reads it. Both run after this
    // function has returned, so they share it on the heap.
    const auto width = std::make_shared<double>(1);
    return Canvas([progress, track, fill](GraphicsContext& canvas, Size size) {
               canvas.fill(Capsule().path({0, 0, size.width, size.height}), track);
               if (progress > 0)
                   canvas.fill(Capsule().path({0, 0, size.width * progress, size.height}), fill);
           })
        .frame({.height = 4, .maxWidth = infinity})
        .contentShape(Rectangle())
        .onSizeChange([width](Size size) { *width = size.width; })
        .onTapGesture([playback, changed, width](Point point) {
            // A tap at 75 on a bar 300 wide seeks to 0.25. The floor of 1 prevents a division by
            // zero while the bar has no width.
            playback->seek(point.x / std::max(*width, 1.0));
            changed();
        })
        .accessibilityLabel(TarvikL10n::s("media.seek"))
        .accessibilityValue(tarvik::minutesAndSeconds(progress * playback->duration));
}

View times(ViewContext& context, const TarvikMediaPlayback& playback)
{
    // Progress is a fraction, so elapsed time is found by multiplying: 0.25 of 200 seconds shows
    // "0:50". Until a duration is known both labels read "0:00", unless the item failed. Digits of
    // equal width keep the labels from shifting as they count.
    const Color secondary = tarvik::themed(context, Colors::textSecondary());
    const Font font = TarvikTokens::Typography::caption().monospacedDigit();
    return HStack(
        {Text(tarvik::minutesAndSeconds(playback.progress * playback.duration)).font(font).foregroundColor(secondary),
         Spacer(),
         Text(playback.failed ? TarvikL10n::s("media.unavailable") : tarvik::minutesAndSeconds(playback.duration))
             .font(font)
             .foregroundColor(secondary)});
}

} // namespace TarvikMediaControls
