#pragma once

#include <cstdint>
#include <string_view>

namespace tarvik::wire {

// What an effort label asks of each kind of provider: the one table of efforts, read alike by the
// adapters that call a provider themselves and by the backend's build function.
struct Effort {
    // The thinking budget in tokens, before it is fitted under the output cap.
    std::int64_t thinkingBudget;
    // As the OpenAI-style interfaces take it: "low", "medium" or "high".
    std::string_view reasoning;
};

// The effort of a label in any letter case; a label the table does not know asks for the middle.
Effort effortOf(std::string_view label);

} // namespace tarvik::wire
