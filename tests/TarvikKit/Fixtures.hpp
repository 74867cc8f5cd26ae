#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tarvik::testing {

// The bytes of a recorded file under tests/TarvikKit/fixtures/, found from TARVIK_SOURCE_DIR or
// from the first folder above the working directory that holds it (tests run inside the build
// folder of the checkout).
inline std::string kitFixture(const std::string& relative)
{
    const std::filesystem::path inside = std::filesystem::path("tests") / "TarvikKit" / "fixtures" / relative;
    std::filesystem::path found;
    if (const char* source = std::getenv("TARVIK_SOURCE_DIR"))
        found = std::filesystem::path(source) / inside;
    for (auto folder = std::filesystem::current_path(); found.empty() || !std::filesystem::exists(found);
         folder = folder.parent_path()) {
        found = folder / inside;
        if (folder == folder.parent_path())
            break;
    }
    std::ifstream file(found, std::ios::binary);
    if (!file)
        throw std::runtime_error("missing fixture " + relative);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace tarvik::testing
