/*
 * Builds a player row around one playback object kept in view state, with the button, bar and
 * times all reading that same object. Changes reach the view through a shared callback that writes
 * a counter.
 */
#include "TarvikUI/Tools/AudioPlayerView.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Tools/MediaControls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

View TarvikAudioPlayerView::body(ViewContext& context) const
{
    const auto playback =
        context
            .lazyState<std::shared_ptr<TarvikMediaPlayback>>(
                "playback",
                [&] { return std::make_shared<TarvikMediaPlayback>(url, TarvikMediaPlayback::Content::audio); })
            .get();
    // The playback is held by pointer, so changes inside it leave the "playback" state value the
    // same; writing a new count is what changes state.
    const auto revision = context.state<long long>("revision", 0);
    const auto changed = [revision] { revision.set(revision.get() + 1); };
    playback->onChange = changed;
    return HStack({.spacing = 12}, {TarvikMediaControls::playButton(context, playback, changed),
                                    VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                                           {TarvikMediaControls::progressBar(context, playback, changed),
                                            TarvikMediaControls::times(context, *playback)})
                                        .frame({.maxWidth = infinity})})
        .padding(12)
        .background(RoundedRectangle(18).fill(tarvik::themed(context, TarvikTokens::Colors::fillOnCanvas())))
        .onDisappear([playback, changed] {
            // The captured pointer keeps the playback alive until here; teardown comes first so
            // that the change is reported afterwards.
            playback->teardown();
            changed();
        });
}
