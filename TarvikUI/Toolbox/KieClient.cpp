/*
 * Turns a refusal inside a parsed answer into an exception, and lets every answer without a usable
 * code through.
 */
#include "TarvikUI/Toolbox/KieClient.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/Toolbox/KieError.hpp"

#include <cmath>
#include <limits>

namespace {

// Accepts whole numbers in either JSON form: 200 and 200.0 both give 200, while 200.5 and the
// string "200" give nothing.
std::optional<int> codeOf(const tarvik::json::Value& value)
{
    if (value.is_number_integer()) {
        const auto code = value.get<std::int64_t>();
        if (code >= std::numeric_limits<int>::min() && code <= std::numeric_limits<int>::max())
            return static_cast<int>(code);
        return std::nullopt;
    }
    if (value.is_number_float()) {
        const double code = value.get<double>();
        // The bound lies below the largest `int`, so the cast cannot overflow.
        if (std::isfinite(code) && code == std::trunc(code) && std::abs(code) < 1e9)
            return static_cast<int>(code);
    }
    return std::nullopt;
}

} // namespace

void TarvikKieClient::throwIfRejected(const tarvik::json::Value& object)
{
    if (!object.is_object())
        return;
    const auto found = object.find("code");
    if (found == object.end())
        return;
    const auto code = codeOf(*found);
    if (!code || *code == 200)
        return;
    // The first key holding a string wins, so a null "msg" falls through to "message".
    for (const char* key : {"msg", "message"}) {
        if (const auto text = object.find(key); text != object.end() && text->is_string())
            throw TarvikKieError::rejected(*code, text->get<std::string>());
    }
    throw TarvikKieError::rejected(*code, TarvikL10n::s("kie.error.decoding"));
}
