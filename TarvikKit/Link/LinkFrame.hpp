#pragma once

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// One message of the device link between this computer and a paired phone. In JSON it is an
// object with exactly one key, the case name, over an object of the case's payload.
struct TarvikLinkFrame {
    struct Hello {
        static constexpr std::string_view caseName = "hello";
        std::string machine;
        std::optional<std::string> project;
        friend bool operator==(const Hello&, const Hello&) = default;
    };
    struct Handshake {
        static constexpr std::string_view caseName = "handshake";
        std::string device;
        friend bool operator==(const Handshake&, const Handshake&) = default;
    };
    // The project brain document as JSON.
    struct System {
        static constexpr std::string_view caseName = "system";
        tarvik::Bytes data;
        friend bool operator==(const System&, const System&) = default;
    };
    struct Output {
        static constexpr std::string_view caseName = "output";
        std::string text;
        friend bool operator==(const Output&, const Output&) = default;
    };
    struct Finished {
        static constexpr std::string_view caseName = "finished";
        std::string label;
        std::int32_t exitCode = 0;
        friend bool operator==(const Finished&, const Finished&) = default;
    };
    struct Run {
        static constexpr std::string_view caseName = "run";
        std::string recipe;
        friend bool operator==(const Run&, const Run&) = default;
    };
    struct Turn {
        static constexpr std::string_view caseName = "turn";
        TarvikLinkTurn turn;
        friend bool operator==(const Turn&, const Turn&) = default;
    };
    struct Ping {
        static constexpr std::string_view caseName = "ping";
        friend bool operator==(const Ping&, const Ping&) = default;
    };
    struct Pong {
        static constexpr std::string_view caseName = "pong";
        friend bool operator==(const Pong&, const Pong&) = default;
    };
    using Case = std::variant<Hello, Handshake, System, Output, Finished, Run, Turn, Ping, Pong>;

    Case value;

    template <class T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
    std::string_view caseName() const;

    // The frame's JSON document, compact, as both paths carry it.
    std::string json() const;
    // Reads one frame's JSON document; throws tarvik::json::DecodeError.
    static TarvikLinkFrame read(std::string_view json);

    friend bool operator==(const TarvikLinkFrame&, const TarvikLinkFrame&) = default;
};

template <>
struct std::hash<TarvikLinkFrame> {
    std::size_t operator()(const TarvikLinkFrame& frame) const noexcept;
};

template <>
struct tarvik::json::Coding<TarvikLinkFrame> {
    static Value encode(const TarvikLinkFrame& frame);
    static TarvikLinkFrame decode(const Value& value, const Path& path);
};
