#pragma once

#include "TarvikKit/HashCombine.hpp"

#include <optional>
#include <string>

// One call to a connector's service, in a form that belongs to no service in particular.
struct TarvikConnectorCall {
    std::string path;
    std::string method;
    // The request's bytes. An empty body is a body: it differs from none.
    std::optional<std::string> body;

    friend bool operator==(const TarvikConnectorCall&, const TarvikConnectorCall&) = default;
};

// What a connector call came back with.
struct TarvikConnectorCallResult {
    bool ok = false;
    // The answer's bytes, possibly none.
    std::string body;
    // Why the call was refused; an empty reason differs from none.
    std::optional<std::string> refusal;

    friend bool operator==(const TarvikConnectorCallResult&, const TarvikConnectorCallResult&) = default;
};

template <>
struct std::hash<TarvikConnectorCall> {
    std::size_t operator()(const TarvikConnectorCall& call) const noexcept
    {
        return tarvik::HashFeed().add(call.path).add(call.method).add(call.body).value();
    }
};

template <>
struct std::hash<TarvikConnectorCallResult> {
    std::size_t operator()(const TarvikConnectorCallResult& result) const noexcept
    {
        return tarvik::HashFeed().add(result.ok).add(result.body).add(result.refusal).value();
    }
};
