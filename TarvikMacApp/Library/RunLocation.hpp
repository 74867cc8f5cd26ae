#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// Where a chat's commands and builds run: this computer, the hosted cloud, or a server the
// person names.
class TarvikRunLocation {
public:
    struct ThisMac {
        static constexpr std::string_view caseName = "thisMac";
        friend bool operator==(const ThisMac&, const ThisMac&) = default;
    };
    struct Cloud {
        static constexpr std::string_view caseName = "cloud";
        friend bool operator==(const Cloud&, const Cloud&) = default;
    };
    struct Server {
        static constexpr std::string_view caseName = "server";
        std::string host;
        friend bool operator==(const Server&, const Server&) = default;
    };
    using Value = std::variant<ThisMac, Cloud, Server>;

    TarvikRunLocation() = default;
    TarvikRunLocation(Value value) : m_value(std::move(value)) {}
    static TarvikRunLocation thisMac() { return {ThisMac{}}; }
    static TarvikRunLocation cloud() { return {Cloud{}}; }
    static TarvikRunLocation server(std::string host) { return {Server{std::move(host)}}; }

    // The locations a picker starts from: this computer, the cloud, a server with no host yet.
    static std::array<TarvikRunLocation, 3> offered();

    const Value& value() const { return m_value; }
    // 0 for this computer, 1 for the cloud, 2 for a server.
    std::size_t caseNumber() const { return m_value.index(); }
    // Unique per value: "mac", "cloud", "server:" and the host.
    std::string id() const;
    std::string title() const;
    // The platform symbol name.
    std::string_view symbol() const;
    std::string_view blurb() const;

    // The title of this computer's location for a given computer name: the name, or "This computer"
    // when the system gives none.
    static std::string thisMacTitle(const std::optional<std::string>& computerName);

    friend bool operator==(const TarvikRunLocation&, const TarvikRunLocation&) = default;

private:
    Value m_value;
};

template <>
struct std::hash<TarvikRunLocation> {
    std::size_t operator()(const TarvikRunLocation& location) const noexcept;
};

template <>
struct tarvik::json::Coding<TarvikRunLocation::Server> {
    static Value encode(const TarvikRunLocation::Server& server);
    static TarvikRunLocation::Server decode(const Value& value, const Path& path);
};

// One key naming the case: {"thisMac":{}}, {"cloud":{}}, {"server":{"_0": host}}.
template <>
struct tarvik::json::Coding<TarvikRunLocation> {
    static Value encode(const TarvikRunLocation& location);
    static TarvikRunLocation decode(const Value& value, const Path& path);
};
