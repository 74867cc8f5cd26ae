/*
 * Stores a rule origin in JSON as its bare integer, and on reading turns away an integer that
 * names no origin.
 */
#include "TarvikKit/Rules/RuleOrigin.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikRuleOrigin>::encode(const TarvikRuleOrigin& value)
{
    return rawValue(value);
}

TarvikRuleOrigin Coding<TarvikRuleOrigin>::decode(const Value& value, const Path& path)
{
    // The full 64-bit range passes here, so 6 reaches the origin check below.
    const auto raw = decodeSignedInteger(value, path, std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max());
    if (const auto origin = ruleOriginFromRawValue(raw))
        return *origin;
    throwCorrupted(path, "rule origin 0 to 5", "Cannot read a rule origin from " + std::to_string(raw) + ".");
}

} // namespace tarvik::json
