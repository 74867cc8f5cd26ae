/*
 * Derives the id, texts, symbol, hash and JSON form of a run location from the variant it holds.
 * The server case alone carries data, so its host is looked at first where it matters, and the
 * other two differ only by which alternative is held.
 */
#include "TarvikMacApp/Library/RunLocation.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikMacApp/Library/ComputerName.hpp"
#include "TarvikPlatform/Json.hpp"

std::array<TarvikRunLocation, 3> TarvikRunLocation::offered()
{
    return {thisMac(), cloud(), server("")};
}

std::string TarvikRunLocation::id() const
{
    // The prefix keeps a server whose host is "mac" ("server:mac") apart from this computer
    // ("mac").
    if (const auto* server = std::get_if<Server>(&m_value))
        return "server:" + server->host;
    return std::holds_alternative<ThisMac>(m_value) ? "mac" : "cloud";
}

std::string TarvikRunLocation::title() const
{
    if (const auto* server = std::get_if<Server>(&m_value))
        return server->host.empty() ? "A server" : server->host;
    return std::holds_alternative<ThisMac>(m_value) ? thisMacTitle(computerName()) : "ViruviRedaro Cloud";
}

std::string TarvikRunLocation::thisMacTitle(const std::optional<std::string>& computerName)
{
    return computerName && !computerName->empty() ? *computerName : "This computer";
}

std::string_view TarvikRunLocation::symbol() const
{
    // Indexed by the variant's position, so this array and the one in `blurb` must follow the
    // order of `Value`: this computer, cloud, server.
    static constexpr std::array<std::string_view, 3> symbols{"desktopcomputer", "cloud", "server.rack"};
    return symbols[caseNumber()];
}

std::string_view TarvikRunLocation::blurb() const
{
    static constexpr std::array<std::string_view, 3> blurbs{
        "Your own machine, your own toolchain.",
        "Builds run on ViruviRedaro' machines. Nothing is installed here.",
        "A machine you own, over SSH.",
    };
    return blurbs[caseNumber()];
}

std::size_t std::hash<TarvikRunLocation>::operator()(const TarvikRunLocation& location) const noexcept
{
    tarvik::HashFeed feed;
    // Feeding the case number keeps a server with an empty host distinct in input from the other
    // cases.
    feed.add(location.caseNumber());
    if (const auto* server = std::get_if<TarvikRunLocation::Server>(&location.value()))
        feed.add(server->host);
    return feed.value();
}

namespace tarvik::json {

Value Coding<TarvikRunLocation::Server>::encode(const TarvikRunLocation::Server& server)
{
    return ObjectWriter().set("_0", server.host).take();
}

TarvikRunLocation::Server Coding<TarvikRunLocation::Server>::decode(const Value& value, const Path& path)
{
    // A missing host fails the read, but an empty one is accepted, as `offered` makes one.
    return {ObjectReader(value, path).required<std::string>("_0")};
}

Value Coding<TarvikRunLocation>::encode(const TarvikRunLocation& location)
{
    // The variant's own coding picks the case key, so a server with host "box" becomes
    // {"server":{"_0":"box"}}.
    return json::encode(location.value());
}

TarvikRunLocation Coding<TarvikRunLocation>::decode(const Value& value, const Path& path)
{
    return {json::decode<TarvikRunLocation::Value>(value, path)};
}

} // namespace tarvik::json
