#pragma once

#include "TarvikKit/Brain/Constraint.hpp"
#include "TarvikKit/Brain/EvolutionEvent.hpp"
#include "TarvikKit/Brain/Provenance.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The number of the brain document format written here.
inline constexpr std::int64_t tarvikBrainFormat = 1;

// What the product is for.
struct TarvikIntent {
    std::string product{};
    std::string user{};
    std::string business{};
    std::vector<std::string> nonGoals{};
    TarvikProvenance provenance{};

    bool isEmpty() const { return product.empty() && user.empty() && business.empty() && nonGoals.empty(); }

    friend bool operator==(const TarvikIntent&, const TarvikIntent&) = default;
};

// The project's technical character.
struct TarvikDNA {
    std::map<std::string, std::string> stack{};
    std::vector<std::string> rules{};
    std::vector<std::string> rejected{};
    TarvikProvenance provenance{};

    friend bool operator==(const TarvikDNA&, const TarvikDNA&) = default;
};

// In the order the system screen groups components.
#define TARVIK_ENUMERATE_COMPONENT_KIND(X) X(ui) X(service) X(model) X(data) X(infrastructure) X(external)
enum class TarvikComponentKind { TARVIK_ENUMERATE_COMPONENT_KIND(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikComponentKind, TARVIK_ENUMERATE_COMPONENT_KIND)

#define TARVIK_ENUMERATE_EDGE_KIND(X) X(depends) X(calls) X(reads) X(writes) X(implements) X(tests) X(configures)
enum class TarvikEdgeKind { TARVIK_ENUMERATE_EDGE_KIND(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikEdgeKind, TARVIK_ENUMERATE_EDGE_KIND)

// One part of the project.
struct TarvikComponent {
    std::string id{};
    std::string name{};
    TarvikComponentKind kind = TarvikComponentKind::model;
    std::string summary{};
    std::vector<std::string> paths{};
    std::vector<std::string> tests{};
    std::vector<std::string> decisions{};
    TarvikProvenance provenance{};

    friend bool operator==(const TarvikComponent&, const TarvikComponent&) = default;
};

// `from` depends on, calls, reads, writes, implements, tests or configures `to`.
struct TarvikEdge {
    std::string from{};
    std::string to{};
    TarvikEdgeKind kind = TarvikEdgeKind::depends;
    std::vector<std::string> evidence{};
    TarvikProvenance provenance{};

    // "from->to:kind": edges that differ only in evidence or provenance share it.
    std::string id() const;

    friend bool operator==(const TarvikEdge&, const TarvikEdge&) = default;
};

// The knowledge document of one project.
struct TarvikBrain {
    std::int64_t brainFormat = tarvikBrainFormat;
    tarvik::Uuid projectID{};
    std::string name{};
    tarvik::Date updatedAt{};
    std::optional<std::string> sourceRef{};
    TarvikIntent intent{};
    TarvikDNA dna{};
    std::vector<TarvikConstraint> constraints{};
    std::vector<TarvikDecision> decisions{};
    std::vector<TarvikComponent> components{};
    std::vector<TarvikEdge> edges{};
    std::vector<TarvikEvolutionEvent> evolution{};

    struct KindGroup {
        TarvikComponentKind kind{};
        std::vector<TarvikComponent> components{};

        friend bool operator==(const KindGroup&, const KindGroup&) = default;
    };

    // Each component's state by id; a later component with the same id replaces an earlier one.
    std::map<std::string, TarvikBrainState> states(const TarvikFileView& view) const;
    // Components whose state is unverified or orphaned, counted once per id.
    std::size_t unverifiedCount(const TarvikFileView& view) const;
    // The first record with exactly this id.
    const TarvikComponent* component(std::string_view id) const;
    const TarvikDecision* decision(std::string_view id) const;
    // Edges ending at each id, an edge from a component to itself left out.
    std::map<std::string, std::size_t> fanIn() const;
    // Kinds in their order, each with its components by fan-in (highest first), then name.
    std::vector<KindGroup> componentsByKind() const;
    // Stated and derived edges that some evidence shows.
    std::vector<TarvikEdge> drawableEdges() const;
    // The components the text names in full (by name or id), or all of whose name's words it holds.
    std::vector<TarvikComponent> componentsMatching(std::string_view text) const;

    friend bool operator==(const TarvikBrain&, const TarvikBrain&) = default;
};

template <>
struct tarvik::json::Coding<TarvikIntent> {
    static Value encode(const TarvikIntent& intent);
    static TarvikIntent decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikDNA> {
    static Value encode(const TarvikDNA& dna);
    static TarvikDNA decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikComponent> {
    static Value encode(const TarvikComponent& component);
    static TarvikComponent decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikEdge> {
    static Value encode(const TarvikEdge& edge);
    static TarvikEdge decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikBrain> {
    static Value encode(const TarvikBrain& brain);
    static TarvikBrain decode(const Value& value, const Path& path);
};
