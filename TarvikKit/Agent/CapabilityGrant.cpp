/*
 * Converts a capability grant to JSON and back, writing all eight flags but tolerating absent ones
 * when reading.
 */
#include "TarvikKit/Agent/CapabilityGrant.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikCapabilityGrant>::encode(const TarvikCapabilityGrant& value)
{
    return ObjectWriter()
        .set("readFiles", value.readFiles)
        .set("writeFiles", value.writeFiles)
        .set("deleteFiles", value.deleteFiles)
        .set("runCommands", value.runCommands)
        .set("network", value.network)
        .set("git", value.git)
        .set("installPackages", value.installPackages)
        .set("secrets", value.secrets)
        .take();
}

// Every flag may be missing; reading is allowed unless said otherwise, everything else is not.
TarvikCapabilityGrant Coding<TarvikCapabilityGrant>::decode(const Value& value, const Path& path)
{
    // An object without any flags decodes to the same grant as readOnly(), not to a
    // default-constructed one, whose readFiles is false.
    const ObjectReader o(value, path);
    const auto flag = [&](std::string_view key, bool fallback) { return o.optional<bool>(key).value_or(fallback); };
    // The values are matched by position, so they must follow the order in which the struct
    // declares its flags.
    return {flag("readFiles", true),        flag("writeFiles", false), flag("deleteFiles", false),
            flag("runCommands", false),     flag("network", false),    flag("git", false),
            flag("installPackages", false), flag("secrets", false)};
}

} // namespace tarvik::json
