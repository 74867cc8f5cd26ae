#pragma once

#include "TarvikViews/Observation.hpp"

// How the person is handling the desktop companion right now: the companion's window writes it
// from the mouse, the face leans and springs after it. An equal value written again is silent.
class TarvikPetMotion final {
public:
    // The horizontal mouse movement of the latest drag step, in points, positive to the right.
    tarvik::views::Tracked<double> drift{0};
    // The mouse button is down on the companion.
    tarvik::views::Tracked<bool> held{false};
    // The face has played its arrival for this showing.
    tarvik::views::Tracked<bool> arrived{false};
};
