#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <string>

// The sort of place work runs in: this Mac, a Windows machine or a provider's cloud computer.
class TarvikExecutionKind {
public:
    enum class Case { localMac, localWindows, cloud };

    static TarvikExecutionKind localMac() { return TarvikExecutionKind(Case::localMac, {}); }
    static TarvikExecutionKind localWindows() { return TarvikExecutionKind(Case::localWindows, {}); }
    static TarvikExecutionKind cloud(std::string provider)
    {
        return TarvikExecutionKind(Case::cloud, std::move(provider));
    }

    Case kind() const { return m_case; }
    // The cloud provider; empty for the local kinds.
    const std::string& provider() const { return m_provider; }

    friend bool operator==(const TarvikExecutionKind&, const TarvikExecutionKind&) = default;

private:
    TarvikExecutionKind(Case c, std::string provider) : m_case(c), m_provider(std::move(provider)) {}

    Case m_case;
    std::string m_provider;
};

template <>
struct tarvik::json::Coding<TarvikExecutionKind> {
    static Value encode(const TarvikExecutionKind& value);
    static TarvikExecutionKind decode(const Value& value, const Path& path);
};
