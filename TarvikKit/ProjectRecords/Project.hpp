#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>

// What a project makes.
#define TARVIK_ENUMERATE_PROJECT_RECORD_KIND(X) X(swiftApp) X(expoApp) X(website) X(document) X(model3D)
enum class TarvikProjectRecordKind { TARVIK_ENUMERATE_PROJECT_RECORD_KIND(TARVIK_ENUM_CASE) };

// One project of the project layer: something the person makes with the agents, owned by one
// account. Builds, versions and conversations point at it by its id.
struct TarvikProjectRecord {
    tarvik::Uuid id;
    tarvik::Uuid ownerID;
    std::string name;
    TarvikProjectRecordKind kind = TarvikProjectRecordKind::swiftApp;
    std::int64_t iconSeed = 0;
    tarvik::Date createdAt;
    // Lists of projects are ordered by it, newest first.
    tarvik::Date updatedAt;
    // An absolute web address.
    std::optional<std::string> gitRemote;
    std::optional<tarvik::Uuid> currentVersionID;

    friend bool operator==(const TarvikProjectRecord&, const TarvikProjectRecord&) = default;
};

TARVIK_ENUM_NAMES(TarvikProjectRecordKind, TARVIK_ENUMERATE_PROJECT_RECORD_KIND)

template <>
struct std::hash<TarvikProjectRecord> {
    std::size_t operator()(const TarvikProjectRecord& project) const noexcept;
};

// Read strictly: the seven required keys present and of their type, a known kind, a "gitRemote"
// that is an absolute address.
template <>
struct tarvik::json::Coding<TarvikProjectRecord> {
    static Value encode(const TarvikProjectRecord& value);
    static TarvikProjectRecord decode(const Value& value, const Path& path);
};
