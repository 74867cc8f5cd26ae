#include "Targets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path regressions = fs::path(TARVIK_SOURCE_DIR) / "tests" / "fuzz-regressions";

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every input that once made a fuzz target fail is kept under the target's name and run again.
TEST(FuzzRegressions, KeptInputsPass)
{
    for (const auto& target : tarvik::fuzz::targets()) {
        const fs::path folder = regressions / target.name;
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path().string());
            EXPECT_NO_THROW(target.run(contents(entry.path())));
        }
    }
}

// A folder whose name is no target's would never be replayed.
TEST(FuzzRegressions, EveryFolderNamesATarget)
{
    const auto targets = tarvik::fuzz::targets();
    for (const auto& entry : fs::directory_iterator(regressions)) {
        if (!entry.is_directory())
            continue;
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(std::any_of(targets.begin(), targets.end(), [&](const auto& target) {
            return target.name == name;
        })) << name;
    }
}

} // namespace
