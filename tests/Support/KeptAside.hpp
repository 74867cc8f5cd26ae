#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::testing {

// The copies that keeping an unreadable document aside left in `folder`.
inline std::vector<std::filesystem::path> keptAsideCopies(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
            copies.push_back(entry.path());
    return copies;
}

} // namespace tarvik::testing
