#include "TarvikUI/DesignSystem/Orb.hpp"

using tarvik::AnimationValue;
using State = TarvikOrbState;

TarvikOrbState TarvikOrb::chooseState(bool failed, bool needsAnswer, bool hasDiff, bool working, bool thinking,
                                bool typing, bool finished, bool idleAgents) {
    if (failed) return State::dizzy;
    if (needsAnswer) return State::confused;
    if (finished) return State::celebrate;
    if (hasDiff) return State::deliver;
    if (working) return State::work;
    if (thinking) return State::think;
    if (typing) return State::look;
    if (idleAgents) return State::sleep;
    return State::idle;
}

TarvikOrb::Pose TarvikOrb::restPose(TarvikOrbState state) {
    return state == State::peek ? Pose{1, -10, 0, 0} : Pose{};
}

TarvikOrb::Pose TarvikOrb::activePose(TarvikOrbState state, bool damped) {
    const double k = damped ? 0.18 : 1.0;
    switch (state) {
    case State::work: return {1, -6 * k, 0, 5 * k};
    case State::celebrate: return {1, 0, 0, -18 * k};
    case State::sleep: return {1 + 0.045 * k, 0, 0, 0};
    case State::confused: return {1, 10 * k, 3 * k, 0};
    case State::dizzy: return {1, 360, 0, 0};
    case State::peek: return {1, 2, 4 * k, 0};
    default: return {1, 0, 0, -5 * k};
    }
}

AnimationValue TarvikOrb::loop(TarvikOrbState state) {
    switch (state) {
    case State::idle:
    case State::look: return AnimationValue::easeInOut(2.6).repeatForever(true);
    case State::wave: return AnimationValue::easeInOut(1.5).repeatForever(true);
    case State::walk: return AnimationValue::easeInOut(0.52).repeatForever(true);
    case State::think: return AnimationValue::easeInOut(1.6).repeatForever(true);
    case State::work: return AnimationValue::easeInOut(0.34).repeatForever(true);
    case State::celebrate: return AnimationValue::interpolatingSpring(1, 180, 9, 0).repeatForever(true);
    case State::sleep: return AnimationValue::easeInOut(3.4).repeatForever(true);
    case State::confused: return AnimationValue::easeInOut(1.1).repeatForever(true);
    case State::dizzy: return AnimationValue::linear(1.4).repeatForever(false);
    case State::peek: return AnimationValue::easeInOut(3.2).repeatForever(true);
    case State::deliver: return AnimationValue::easeInOut(2.2).repeatForever(true);
    }
    return AnimationValue::easeInOut(2.6).repeatForever(true);
}
