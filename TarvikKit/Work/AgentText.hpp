#pragma once

#include "TarvikPlatform/Text.hpp"

#include <string>
#include <vector>

// The plain shape of texts written for agents and people: blocks with one blank line between
// them, lists one item a line after "- ".
namespace tarvik::agentText {

inline std::string items(const std::vector<std::string>& list)
{
    std::vector<std::string> lines;
    lines.reserve(list.size());
    for (const std::string& item : list)
        lines.push_back("- " + item);
    return text::joined(lines, "\n");
}

inline std::string blocks(const std::vector<std::string>& parts)
{
    return text::joined(parts, "\n\n");
}

} // namespace tarvik::agentText
