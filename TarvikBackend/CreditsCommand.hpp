#pragma once

#include "TarvikBackend/BackendOptions.hpp"

#include <string>
#include <vector>

namespace tarvik::backend {

struct CommandOutcome {
    // 0 done, 1 refused (no such account), 2 the command did not read.
    int exitCode = 0;
    std::string message;
};

// `tarvik-backend credits grant <email> <n>`: adds credits to an account of the database in
// `options.dataFolder`, beside a running server or without one.
CommandOutcome runCreditsCommand(const std::vector<std::string>& words, const BackendOptions& options);

} // namespace tarvik::backend
