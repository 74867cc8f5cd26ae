#pragma once

#include "TarvikPlatform/Process.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::testing {

// Runs a setup command (git, say) in `folder`, which must succeed.
inline void runIn(const std::filesystem::path& folder, std::vector<std::string> command)
{
    Process::Options options;
    options.arguments = std::move(command);
    options.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", folder.string()}};
    options.workingDirectory = folder;
    const Process::Result result = Process::run(options);
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

} // namespace tarvik::testing
