/*
 * Translates feedback kinds into platform feedback and hands it to one process-wide player, which
 * a mutex guards for both playing and replacing.
 */
#include "TarvikUI/DesignSystem/Feedback.hpp"

#include <mutex>

namespace tarvik {

SensoryFeedback SensoryFeedback::of(TarvikFeedback feedback)
{
    switch (feedback) {
    case TarvikFeedback::press: return {Kind::impact, Weight::light, 0.7};
    case TarvikFeedback::selection: return {Kind::selection};
    case TarvikFeedback::commit: return {Kind::impact, Weight::medium, 1.0};
    case TarvikFeedback::success: return {Kind::success};
    }
    return {};
}

namespace {
std::mutex playerMutex;
HapticSink::Player& currentPlayer()
{
    static HapticSink::Player player;
    return player;
}
} // namespace

void HapticSink::play(TarvikFeedback feedback)
{
    play(SensoryFeedback::of(feedback));
}

void HapticSink::play(const SensoryFeedback& feedback)
{
    // The player is copied under the lock but called after its release, so a player may itself
    // call play or install without deadlocking.
    Player player;
    {
        std::lock_guard lock(playerMutex);
        player = currentPlayer();
    }
    if (player)
        player(feedback);
}

HapticSink::Player HapticSink::install(Player player)
{
    std::lock_guard lock(playerMutex);
    // After the swap the parameter holds the previous player, which goes back to the caller.
    std::swap(currentPlayer(), player);
    return player;
}

} // namespace tarvik
