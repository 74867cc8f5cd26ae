#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace TarvikKit {

// What a project makes.
#define TARVIK_ENUMERATE_PROJECT_KIND(X) X(swiftApp) X(expoApp) X(website) X(document) X(model3D)
enum class ProjectKind { TARVIK_ENUMERATE_PROJECT_KIND(TARVIK_ENUM_CASE) };

// One project of the project layer: something the person makes with the agents, owned by one
// account. Builds, versions and conversations point at it by its id.
struct Project {
    tarvik::Uuid id;
    tarvik::Uuid ownerID;
    std::string name;
    ProjectKind kind = ProjectKind::swiftApp;
    std::int64_t iconSeed = 0;
    tarvik::Date createdAt;
    // Lists of projects are ordered by it, newest first.
    tarvik::Date updatedAt;
    // An absolute web address.
    std::optional<std::string> gitRemote;
    std::optional<tarvik::Uuid> currentVersionID;

    friend bool operator==(const Project&, const Project&) = default;
};

} // namespace TarvikKit

TARVIK_ENUM_NAMES(TarvikKit::ProjectKind, TARVIK_ENUMERATE_PROJECT_KIND)

template <>
struct std::hash<TarvikKit::Project> {
    std::size_t operator()(const TarvikKit::Project& project) const noexcept;
};

// Read strictly: the seven required keys present and of their type, a known kind, a "gitRemote"
// that is an absolute address.
template <>
struct tarvik::json::Coding<TarvikKit::Project> {
    static Value encode(const TarvikKit::Project& value);
    static TarvikKit::Project decode(const Value& value, const Path& path);
};
