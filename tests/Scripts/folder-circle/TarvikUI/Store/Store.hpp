#pragma once

// A store that reaches up to a screen closes the circle.
#include "TarvikUI/Screens/Screen.hpp"
