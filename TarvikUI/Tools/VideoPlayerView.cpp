/*
 * Plays a video by drawing its current frame as a picture and redrawing when the playback reports
 * a change. body keeps one playback in state and gives it, the controls and the player's frame
 * callback the same changed closure. The player itself is made by prepare when the view appears,
 * so body has to work without one.
 */
#include "TarvikUI/Tools/VideoPlayerView.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Tools/MediaControls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

View TarvikVideoPlayerView::body(ViewContext& context) const
{
    // Held by shared pointer, so later runs of body and the closures below work on the same
    // playback.
    const auto playback =
        context
            .lazyState<std::shared_ptr<TarvikMediaPlayback>>(
                "playback",
                [&] { return std::make_shared<TarvikMediaPlayback>(url, TarvikMediaPlayback::Content::video); })
            .get();
    // The number has no meaning of its own; setting a new value is what gets body run again.
    const auto revision = context.state<long long>("revision", 0);
    const auto changed = [revision] { revision.set(revision.get() + 1); };
    playback->onChange = changed;

    // No player or no frame yet leaves only the black rectangle, which keeps the picture's space.
    const auto frame = playback->player ? playback->player->currentFrame() : std::nullopt;
    const View picture = frame ? frame->view(true).aspectRatio(std::nullopt, ContentMode::fit) : View(EmptyView());
    const View controls =
        HStack({.spacing = 12}, {TarvikMediaControls::playButton(context, playback, changed),
                                 VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                                        {TarvikMediaControls::progressBar(context, playback, changed),
                                         TarvikMediaControls::times(context, *playback)})
                                     .frame({.maxWidth = infinity})})
            .padding(12)
            .background(RoundedRectangle(18).fill(tarvik::themed(context, TarvikTokens::Colors::fillOnCanvas())));
    return VStack({.spacing = 8}, {ZStack({Rectangle().fill(Color::black), picture})
                                       .aspectRatio(16.0 / 9.0, ContentMode::fit)
                                       .clipShape(RoundedRectangle(18))
                                       .frame({.maxWidth = infinity, .maxHeight = 280})
                                       .fixedSize(false, true),
                                   controls})
        .onAppear([playback, changed] {
            // On a return to the screen the earlier player is kept, with its callback.
            if (playback->player)
                return;
            playback->prepare();
            // prepare can leave no player, so it is tested again before the callback is set.
            if (playback->player)
                playback->player->setFrameCallback(changed);
            changed();
        })
        .onDisappear([playback, changed] {
            if (playback->player)
                playback->player->pause();
            // Cleared by hand so that the controls agree with the paused player.
            playback->playing = false;
            changed();
        });
}
