#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <string>

// The sort of place work runs in: this Mac, a Windows machine or a provider's cloud computer.
class TarvikExecutionKind {
public:
    enum class Kind { localMac, localWindows, cloud };

    static TarvikExecutionKind localMac() { return TarvikExecutionKind(Kind::localMac, {}); }
    static TarvikExecutionKind localWindows() { return TarvikExecutionKind(Kind::localWindows, {}); }
    static TarvikExecutionKind cloud(std::string provider)
    {
        return TarvikExecutionKind(Kind::cloud, std::move(provider));
    }

    Kind kind() const { return m_kind; }
    // The cloud provider; empty for the local kinds.
    const std::string& provider() const { return m_provider; }

    friend bool operator==(const TarvikExecutionKind&, const TarvikExecutionKind&) = default;

private:
    TarvikExecutionKind(Kind c, std::string provider) : m_kind(c), m_provider(std::move(provider)) {}

    Kind m_kind;
    std::string m_provider;
};

template <>
struct tarvik::json::Coding<TarvikExecutionKind> {
    static Value encode(const TarvikExecutionKind& value);
    static TarvikExecutionKind decode(const Value& value, const Path& path);
};
