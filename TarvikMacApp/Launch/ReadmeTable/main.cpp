// Prints the rows of the README's table of launch modes, made from the launch table itself, so a
// check can tell when the README has fallen behind it.

#include "TarvikMacApp/Launch/LaunchModes.hpp"

#include <cstdio>

int main()
{
    std::fputs(tarvik::launchModesTable().c_str(), stdout);
    return 0;
}
