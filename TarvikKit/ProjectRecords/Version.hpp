#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>

// One saved version of a project. Nothing here checks that the parent belongs to the same project
// or that indices grow: how versions are made and numbered is their owner's choice.
struct TarvikProjectVersion {
    tarvik::Uuid id;
    tarvik::Uuid projectID;
    std::optional<tarvik::Uuid> parentID;
    std::int64_t index = 0;
    std::string message;
    std::string diffSummary;
    tarvik::Date createdAt;

    // Whether this version was derived from `other`: by identifiers alone, whatever the projects.
    bool isChild(const TarvikProjectVersion& other) const { return parentID && *parentID == other.id; }

    friend bool operator==(const TarvikProjectVersion&, const TarvikProjectVersion&) = default;
};

template <>
struct std::hash<TarvikProjectVersion> {
    std::size_t operator()(const TarvikProjectVersion& version) const noexcept;
};

// Read strictly: every key but "parentID" present and of its type.
template <>
struct tarvik::json::Coding<TarvikProjectVersion> {
    static Value encode(const TarvikProjectVersion& value);
    static TarvikProjectVersion decode(const Value& value, const Path& path);
};
