/*
 * Gives each account a stable file name, so an address typed in different letter case still leads
 * to the same file.
 */
#include "TarvikPlatform/AccountFile.hpp"

#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Text.hpp"

#include <charconv>

namespace tarvik {

std::string accountFileName(std::string_view base, std::optional<std::string_view> email)
{
    std::string name(base);
    if (!email || email->empty())
        return name + "-guest.json";
    // Sixteen digits hold any 64-bit value; to_chars adds no terminator.
    char hex[16];
    const auto end = std::to_chars(hex, hex + sizeof hex, djb2_64(text::lowercased(*email)), 16).ptr;
    return name + "-" + std::string(hex, end) + ".json";
}

} // namespace tarvik
