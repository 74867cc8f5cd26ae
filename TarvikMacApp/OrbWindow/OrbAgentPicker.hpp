#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

// The composer's searchable list of the agents a message can name: the router agent, then the
// hired agents. A pick is only reported; the composer decides what it means.
struct TarvikOrbAgentPicker {
    std::vector<std::string> hired;
    // Agents already named in the message; drawn selected, with a checkmark.
    std::vector<std::string> chosen;
    std::function<void(const std::string&)> onPick;

    // The ids offered for `query`: every candidate for a blank query, else those whose id or
    // lower-cased display name holds the trimmed, lower-cased query.
    std::vector<std::string> results(std::string_view query) const;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
