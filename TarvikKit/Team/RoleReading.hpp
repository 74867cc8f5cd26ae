#pragma once

#include <string>
#include <vector>

// Which team role a description asks for, how clearly, and the keywords that decided it.
struct TarvikRoleReading {
    // A role's raw name, or "custom" when no role stands out.
    std::string role;
    // The winning role's share of all keyword weight found, 0 when nothing matched.
    double confidence = 0;
    // The winning role's keywords found in the text, in ascending order.
    std::vector<std::string> evidence;

    bool isConfident() const { return confidence >= 0.5; }

    friend bool operator==(const TarvikRoleReading&, const TarvikRoleReading&) = default;
};
