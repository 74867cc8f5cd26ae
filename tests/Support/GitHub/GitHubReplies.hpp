#pragma once

#include "Support/LoopbackServer.hpp"
#include "TarvikPlatform/AtomicFile.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::testing {

// An answer of GitHub's REST interface, its body one of the recordings beside this file.
inline LoopbackReply gitHubReply(int status, const std::string& recording,
                                 std::vector<std::pair<std::string, std::string>> headers = {})
{
    const auto folder = std::filesystem::path(TARVIK_SOURCE_DIR) / "tests" / "Support" / "GitHub" / "Recordings";
    return {.status = status,
            .headers = std::move(headers),
            .body = readFileIfPresent(folder / recording).value(),
            .contentType = "application/json; charset=utf-8"};
}

} // namespace tarvik::testing
