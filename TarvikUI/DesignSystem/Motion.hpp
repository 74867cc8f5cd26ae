#pragma once

#include "TarvikUI/DesignSystem/AnimationValue.hpp"

// The named animations of the interface module, and the one that replaces them all while the
// person asks the system to reduce motion.
struct TarvikMotion {
    static const tarvik::AnimationValue snap;
    static const tarvik::AnimationValue flow;
    static const tarvik::AnimationValue gentle;
    static const tarvik::AnimationValue pop;
    static const tarvik::AnimationValue stream;
    static const tarvik::AnimationValue reduceMotion;

    static const tarvik::AnimationValue& resolve(const tarvik::AnimationValue& animation, bool reduceMotion) {
        return reduceMotion ? TarvikMotion::reduceMotion : animation;
    }
};

inline const tarvik::AnimationValue TarvikMotion::snap = tarvik::AnimationValue::spring(0.28, 0.88);
inline const tarvik::AnimationValue TarvikMotion::flow = tarvik::AnimationValue::spring(0.42, 0.84);
inline const tarvik::AnimationValue TarvikMotion::gentle = tarvik::AnimationValue::spring(0.62, 0.92);
inline const tarvik::AnimationValue TarvikMotion::pop = tarvik::AnimationValue::spring(0.36, 0.66);
inline const tarvik::AnimationValue TarvikMotion::stream = tarvik::AnimationValue::easeOut(0.12);
inline const tarvik::AnimationValue TarvikMotion::reduceMotion = tarvik::AnimationValue::easeInOut(0.2);
