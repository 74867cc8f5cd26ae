#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How much harm a connector's permission can do, in increasing order. Written as its number.
enum class TarvikConnectorRisk { low = 0, medium = 1, high = 2, critical = 3 };

// How an action of a given risk is treated: it goes ahead, the autonomy policy decides, or a
// person is asked. Nothing produces `blocked`; it is part of the vocabulary only.
enum class TarvikAutonomyDisposition { automatic, policy, approval, blocked };

template <>
struct tarvik::EnumNames<TarvikAutonomyDisposition> {
    static constexpr std::array table{std::pair{TarvikAutonomyDisposition::automatic, std::string_view("auto")},
                                      std::pair{TarvikAutonomyDisposition::policy, std::string_view("policy")},
                                      std::pair{TarvikAutonomyDisposition::approval, std::string_view("approval")},
                                      std::pair{TarvikAutonomyDisposition::blocked, std::string_view("blocked")}};
};

namespace tarvik::connectorRisk {

inline constexpr std::array allCases{TarvikConnectorRisk::low, TarvikConnectorRisk::medium, TarvikConnectorRisk::high,
                                     TarvikConnectorRisk::critical};
// What a level gets when nothing else decides: low goes ahead, medium is the policy's to decide,
// high and critical are put to a person.
TarvikAutonomyDisposition defaultDisposition(TarvikConnectorRisk risk);

} // namespace tarvik::connectorRisk

// One permission of a connector.
struct TarvikConnectorScope {
    // Unique within its connector: "contents.read".
    std::string id;
    // What it allows, in the person's words: "Read files and history".
    std::string summary;
    TarvikConnectorRisk risk = TarvikConnectorRisk::low;
    // It changes something at the service.
    bool isWrite = false;

    friend bool operator==(const TarvikConnectorScope&, const TarvikConnectorScope&) = default;
};

// A connector's identity and every permission it can be given.
struct TarvikConnectorManifest {
    std::string id;
    std::string displayName;
    // In the manifest's own order, which every text quoting them keeps.
    std::vector<TarvikConnectorScope> scopes;
    // The products it covers; empty for a connector that is one product.
    std::vector<std::string> bundles;

    // The first scope with this id.
    const TarvikConnectorScope* scope(std::string_view scopeID) const;

    friend bool operator==(const TarvikConnectorManifest&, const TarvikConnectorManifest&) = default;
};

// The built-in manifests.
namespace TarvikConnectorCatalogue {

const TarvikConnectorManifest& github();
const TarvikConnectorManifest& vercel();
const TarvikConnectorManifest& slack();
const TarvikConnectorManifest& googleWorkspace();
// GitHub, Vercel, Slack, Google Workspace.
const std::vector<TarvikConnectorManifest>& all();
// Exact match of the id: "GitHub" finds nothing.
const TarvikConnectorManifest* manifest(std::string_view id);

} // namespace TarvikConnectorCatalogue

template <>
struct std::hash<TarvikConnectorScope> {
    std::size_t operator()(const TarvikConnectorScope& scope) const noexcept;
};

template <>
struct std::hash<TarvikConnectorManifest> {
    std::size_t operator()(const TarvikConnectorManifest& manifest) const noexcept;
};

// The level's number; any number outside 0…3 fails to read.
template <>
struct tarvik::json::Coding<TarvikConnectorRisk> {
    static constexpr std::string_view expected = "number";
    static Value encode(TarvikConnectorRisk risk);
    static TarvikConnectorRisk decode(const Value& value, const Path& path);
};

// Every key is required.
template <>
struct tarvik::json::Coding<TarvikConnectorScope> {
    static Value encode(const TarvikConnectorScope& scope);
    static TarvikConnectorScope decode(const Value& value, const Path& path);
};

// Every key is required.
template <>
struct tarvik::json::Coding<TarvikConnectorManifest> {
    static Value encode(const TarvikConnectorManifest& manifest);
    static TarvikConnectorManifest decode(const Value& value, const Path& path);
};
