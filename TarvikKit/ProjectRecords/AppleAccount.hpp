#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstddef>
#include <string>
#include <vector>

// The Apple developer account a person connected for publishing: identifiers only. The private key
// of the App Store Connect API key never enters this record.
struct TarvikAppleAccount {
    tarvik::Uuid id{};
    tarvik::Uuid ownerID{};
    std::string issuerID{};
    std::string keyID{};
    std::string teamID{};
    std::vector<std::string> bundleIDs{};

    friend bool operator==(const TarvikAppleAccount&, const TarvikAppleAccount&) = default;
};

template <>
struct std::hash<TarvikAppleAccount> {
    std::size_t operator()(const TarvikAppleAccount& account) const noexcept;
};

// Every key is required.
template <>
struct tarvik::json::Coding<TarvikAppleAccount> {
    static Value encode(const TarvikAppleAccount& account);
    static TarvikAppleAccount decode(const Value& value, const Path& path);
};
