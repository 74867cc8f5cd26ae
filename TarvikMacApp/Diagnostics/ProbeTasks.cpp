#include "TarvikMacApp/Diagnostics/ProbeTasks.hpp"

#include "TarvikMacApp/Model/MacModel.hpp"

#include <cstdio>

namespace TarvikMacProbeTasks {

void run(const tarvik::StartupStep& probe, TarvikMacModel&, std::function<void(int status)> end)
{
    std::printf("%s is not available in this build.\n", probe.text.c_str());
    end(2);
}

} // namespace TarvikMacProbeTasks
