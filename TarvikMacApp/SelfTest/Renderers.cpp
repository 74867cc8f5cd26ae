#include "TarvikMacApp/SelfTest/SelfTest.hpp"

#include <cstdio>

namespace TarvikMacSelfTest {

namespace {

int unavailableRenderer(const char* flag)
{
    std::printf("%s is not available in this build.\n", flag);
    return 2;
}

} // namespace

int shot(const std::string&, const std::string&)
{
    return unavailableRenderer("-shot");
}

int live(const std::string&, const std::string&, const std::optional<std::string>&)
{
    return unavailableRenderer("-live");
}

int dmgArt(const std::string&)
{
    return unavailableRenderer("-dmgart");
}

int agentSheet(const std::string&)
{
    return unavailableRenderer("-agentsheet");
}

int orbSheet(const std::string&)
{
    return unavailableRenderer("-orbsheet");
}

} // namespace TarvikMacSelfTest
