#pragma once

#include <functional>

// The haptic feedback kinds of the interface module's controls.
enum class TarvikFeedback { press, selection, commit, success };

namespace tarvik {

// The platform feedback a kind stands for.
struct SensoryFeedback {
    enum class Kind { impact, selection, success };
    enum class Weight { light, medium, heavy };

    Kind kind = Kind::selection;
    Weight weight = Weight::light; // impacts only
    double intensity = 1;          // impacts only

    static SensoryFeedback of(TarvikFeedback feedback);

    friend bool operator==(const SensoryFeedback&, const SensoryFeedback&) = default;
};

// Where played feedback goes. This platform has no haptic hardware, so the default sink does
// nothing; tests install one that records.
class HapticSink {
public:
    using Player = std::function<void(const SensoryFeedback&)>;

    static void play(TarvikFeedback feedback);
    // Feedback that is none of the kinds, such as the drawer's tick (a light impact of 0.85).
    static void play(const SensoryFeedback& feedback);
    // Installs `player` (nothing: the silent default) and returns the one it replaces.
    static Player install(Player player);
};

} // namespace tarvik
