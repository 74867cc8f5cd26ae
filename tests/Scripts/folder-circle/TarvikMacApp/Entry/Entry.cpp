#include "TarvikMacApp/Screens/Screen.hpp"
#include "TarvikMacApp/Store/Store.hpp"
