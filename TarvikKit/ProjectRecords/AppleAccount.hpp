#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace TarvikKit {

// The Apple developer account a person connected for publishing: identifiers only. The private key
// of the App Store Connect API key never enters this record.
struct AppleAccount {
    tarvik::Uuid id{};
    tarvik::Uuid ownerID{};
    std::string issuerID{};
    std::string keyID{};
    std::string teamID{};
    std::vector<std::string> bundleIDs{};

    friend bool operator==(const AppleAccount&, const AppleAccount&) = default;
};

} // namespace TarvikKit

template <>
struct std::hash<TarvikKit::AppleAccount> {
    std::size_t operator()(const TarvikKit::AppleAccount& account) const noexcept;
};

// Every key is required.
template <>
struct tarvik::json::Coding<TarvikKit::AppleAccount> {
    static Value encode(const TarvikKit::AppleAccount& account);
    static TarvikKit::AppleAccount decode(const Value& value, const Path& path);
};
