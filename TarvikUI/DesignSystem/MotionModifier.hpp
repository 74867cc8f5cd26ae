#pragma once

#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikViews/View.hpp"

namespace tarvik {

// `content` animated with `animation`, or with the reduced-motion animation while the caller's
// reduce-motion flag is on, whenever `value` changes.
template <std::equality_comparable T>
views::View tarvikAnimation(views::View content, const views::Animation& animation, bool reduceMotion, const T& value)
{
    return content.animation(TarvikMotion::resolve(animation, reduceMotion), value);
}

} // namespace tarvik
