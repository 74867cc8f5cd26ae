#pragma once

#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"

#include <string>

// One thing made with a tool, as the made-things library hands its items out.
struct TarvikMadeItem {
    tarvik::Uuid id;
    std::string title;
    TarvikTool tool;

    friend bool operator==(const TarvikMadeItem&, const TarvikMadeItem&) = default;
};
