#pragma once

// A store that reaches up to a screen closes the circle.
#include "TarvikMacApp/Screens/Screen.hpp"
