#pragma once

#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikViews/View.hpp"

// `content` animated with `animation`, or with the reduced-motion animation while the caller's
// reduce-motion flag is on, whenever `value` changes.
template <std::equality_comparable T>
tarvik::views::View tarvikAnimation(tarvik::views::View content, const tarvik::views::Animation& animation,
                                    bool reduceMotion, const T& value)
{
    return content.animation(TarvikMotion::resolve(animation, reduceMotion), value);
}
