#pragma once

#include "TarvikViews/Animation.hpp"

// The named animations of the interface module, and the one that replaces them all while the
// person asks the system to reduce motion.
struct TarvikMotion {
    static const tarvik::views::Animation snap;
    static const tarvik::views::Animation flow;
    static const tarvik::views::Animation gentle;
    static const tarvik::views::Animation pop;
    static const tarvik::views::Animation stream;
    static const tarvik::views::Animation reduceMotion;

    static const tarvik::views::Animation& resolve(const tarvik::views::Animation& animation, bool reduceMotion)
    {
        return reduceMotion ? TarvikMotion::reduceMotion : animation;
    }
};
