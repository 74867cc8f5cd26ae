#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tarvik::testing {

// The bytes of a recorded file under tests/TarvikKit/fixtures/ of this checkout.
inline std::string kitFixture(const std::string& relative)
{
    const std::filesystem::path found = std::filesystem::path(TARVIK_SOURCE_DIR) / "tests" / "TarvikKit" / "fixtures" /
                                        relative;
    std::ifstream file(found, std::ios::binary);
    if (!file)
        throw std::runtime_error("missing fixture " + relative);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace tarvik::testing
