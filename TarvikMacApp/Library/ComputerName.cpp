/*
 * Looks for a display name in the machine-info text first and falls back to the kernel's host
 * name. Parsing is kept apart from file access, so `prettyHostName` works on any text.
 */
#include "TarvikMacApp/Library/ComputerName.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Text.hpp"

#include <unistd.h>

#include <climits>

namespace {

// Undoes the shell quoting systemd writes: double or single quotes around the value, backslash
// escapes inside double quotes.
std::string unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return std::string(value.substr(1, value.size() - 2));
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::string(value);
    std::string out;
    const std::string_view inner = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // Skips the backslash and keeps what follows, so a\"b becomes a"b; a backslash at the very
        // end stays.
        if (inner[i] == '\\' && i + 1 < inner.size())
            ++i;
        out += inner[i];
    }
    return out;
}

} // namespace

std::optional<std::string> prettyHostName(std::string_view machineInfo)
{
    constexpr std::string_view key = "PRETTY_HOSTNAME=";
    for (const auto line : tarvik::text::lines(machineInfo)) {
        const std::string trimmed = tarvik::text::trimmingWhitespace(line);
        if (!trimmed.starts_with(key))
            continue;
        std::string value = unquoted(std::string_view(trimmed).substr(key.size()));
        // An empty value does not end the search, so a later line with a name can still win.
        if (!value.empty())
            return value;
    }
    return std::nullopt;
}

std::optional<std::string> computerName()
{
    try {
        if (const auto machineInfo = tarvik::readFileIfPresent("/etc/machine-info"))
            if (auto pretty = prettyHostName(*machineInfo))
                return pretty;
    } catch (const tarvik::FileError&) {
        // An unreadable machine-info file only means there is no pretty name; the host name follows.
    }
    // The zeroed extra byte is withheld from gethostname, so the name stays terminated even if it
    // was cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return std::nullopt;
    return std::string(name);
}
