#include "TarvikUI/Screens/Screen.hpp"
#include "TarvikUI/Store/Store.hpp"
