#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace TarvikKit {

// One saved version of a project. Nothing here checks that the parent belongs to the same project
// or that indices grow: how versions are made and numbered is their owner's choice.
struct Version {
    tarvik::Uuid id;
    tarvik::Uuid projectID;
    std::optional<tarvik::Uuid> parentID;
    std::int64_t index = 0;
    std::string message;
    std::string diffSummary;
    tarvik::Date createdAt;

    // Whether this version was derived from `other`: by identifiers alone, whatever the projects.
    bool isChild(const Version& other) const { return parentID && *parentID == other.id; }

    friend bool operator==(const Version&, const Version&) = default;
};

} // namespace TarvikKit

template <>
struct std::hash<TarvikKit::Version> {
    std::size_t operator()(const TarvikKit::Version& version) const noexcept;
};

// Read strictly: every key but "parentID" present and of its type.
template <>
struct tarvik::json::Coding<TarvikKit::Version> {
    static Value encode(const TarvikKit::Version& value);
    static TarvikKit::Version decode(const Value& value, const Path& path);
};
