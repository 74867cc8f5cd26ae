/*
 * Defines the shared animation constants: four springs, an ease-out for stream, and the
 * ease-in-out that resolve returns in place of the others when its flag is set.
 */
#include "TarvikUI/DesignSystem/Motion.hpp"

using tarvik::views::Animation;

const Animation TarvikMotion::snap = Animation::spring(0.28, 0.88, 0);
const Animation TarvikMotion::flow = Animation::spring(0.42, 0.84, 0);
const Animation TarvikMotion::gentle = Animation::spring(0.62, 0.92, 0);
const Animation TarvikMotion::pop = Animation::spring(0.36, 0.66, 0);
const Animation TarvikMotion::stream = Animation::easeOut(0.12);
const Animation TarvikMotion::reduceMotion = Animation::easeInOut(0.2);
