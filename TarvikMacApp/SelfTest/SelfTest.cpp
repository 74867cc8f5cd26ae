#include "TarvikMacApp/SelfTest/SelfTest.hpp"

#include <cstdio>

namespace TarvikMacSelfTest {

int run()
{
    std::puts("-selftest is not available in this build.");
    return 2;
}

} // namespace TarvikMacSelfTest
