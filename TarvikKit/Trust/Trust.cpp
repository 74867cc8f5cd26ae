#include "TarvikKit/Trust/Trust.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikTrust>::encode(const TarvikTrust& value)
{
    return rawValue(value);
}

TarvikTrust Coding<TarvikTrust>::decode(const Value& value, const Path& path)
{
    const auto raw = decodeSignedInteger(value, path, std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max());
    if (const auto trust = trustFromRawValue(raw))
        return *trust;
    throwCorrupted(path, "trust level 0 to 6", "Cannot read a trust level from " + std::to_string(raw) + ".");
}

} // namespace tarvik::json
