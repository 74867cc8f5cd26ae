#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tarvik::testing {

// The bytes of a recorded file under tests/TarvikKit/fixtures/.
inline std::string kitFixture(const std::string& relative)
{
    const char* source = std::getenv("TARVIK_SOURCE_DIR");
    const std::filesystem::path root = source ? std::filesystem::path(source) / "tests" / "TarvikKit"
                                              : std::filesystem::path(__FILE__).parent_path();
    std::ifstream file(root / "fixtures" / relative, std::ios::binary);
    if (!file)
        throw std::runtime_error("missing fixture " + relative);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace tarvik::testing
