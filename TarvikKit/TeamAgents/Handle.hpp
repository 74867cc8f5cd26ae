#pragma once

#include <string>
#include <string_view>

// A team agent's handle. Only the calls the account record makes are here yet; they pass texts
// through until the handle rules themselves are written.
struct TarvikHandle {
    static std::string normalise(std::string_view text);
    static std::string suggestion(std::string_view name);
};
