/*
 * Describes one build as a plain value record whose state is a variant, so a stage, a progress or
 * a list of diagnostics exists only in the case it belongs to. States are made through the four
 * factory functions and read back through as, caseName and isTerminal. Equality compares every
 * field, and the hash specialisations near the end must stay consistent with it. The JSON
 * specialisations work in layers: build, state, then the payload of a case.
 */
#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The list is expanded twice, for the enum here and for its names further down, so a new target is
// added in this one place.
#define TARVIK_ENUMERATE_BUILD_TARGET(X) X(simulator) X(adhoc) X(appStore) X(androidAAB) X(staticWeb)
// What kind of product a build makes.
enum class TarvikBuildTarget { TARVIK_ENUMERATE_BUILD_TARGET(TARVIK_ENUM_CASE) };

// One message of the tool chain.
struct TarvikBuildDiagnostic {
#define TARVIK_ENUMERATE_BUILD_DIAGNOSTIC_SEVERITY(X) X(error) X(warning) X(note)
    enum class Severity { TARVIK_ENUMERATE_BUILD_DIAGNOSTIC_SEVERITY(TARVIK_ENUM_CASE) };

    Severity severity = Severity::error;
    std::string message{};
    std::optional<std::string> file{};
    std::optional<std::int64_t> line{};

    friend bool operator==(const TarvikBuildDiagnostic&, const TarvikBuildDiagnostic&) = default;
};

// Where a build stands. Only `succeeded` and `failed` are final; the record allows any state to
// follow any other.
struct TarvikBuildState {
    // Every case struct needs a static caseName, because the visitor in caseName() reads it from
    // whichever case is held; a case without one does not compile.
    struct Queued {
        static constexpr std::string_view caseName = "queued";
        friend bool operator==(const Queued&, const Queued&) = default;
    };
    struct Running {
        static constexpr std::string_view caseName = "running";
        std::string stage{};
        double progress = 0; // 0 to 1, not checked
        friend bool operator==(const Running&, const Running&) = default;
    };
    struct Succeeded {
        static constexpr std::string_view caseName = "succeeded";
        friend bool operator==(const Succeeded&, const Succeeded&) = default;
    };
    struct Failed {
        static constexpr std::string_view caseName = "failed";
        std::vector<TarvikBuildDiagnostic> diagnostics{};
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using Case = std::variant<Queued, Running, Succeeded, Failed>;

    // A state made without arguments is queued, and so is the state of a new TarvikBuild. The
    // order of the alternatives sets the index that the hash feeds in.
    Case value = Queued{};

    static TarvikBuildState queued() { return {Queued{}}; }
    static TarvikBuildState running(std::string stage, double progress)
    {
        return {Running{std::move(stage), progress}};
    }
    static TarvikBuildState succeeded() { return {Succeeded{}}; }
    static TarvikBuildState failed(std::vector<TarvikBuildDiagnostic> diagnostics)
    {
        return {Failed{std::move(diagnostics)}};
    }

    // Looks at the case alone: running with progress 1 is still not final. A new final case has to
    // be added here, otherwise it counts as unfinished.
    bool isTerminal() const
    {
        return std::holds_alternative<Succeeded>(value) || std::holds_alternative<Failed>(value);
    }
    // The payload of the given case, or nullptr when the state is another one.
    template <class C>
    const C* as() const
    {
        // The pointer leads into this state and is valid only until the state is assigned to or
        // destroyed. C must be one of the four case types, otherwise the call does not compile.
        return std::get_if<C>(&value);
    }
    std::string_view caseName() const
    {
        // The view refers to a string literal, so it may be kept after the state is gone.
        return std::visit([](const auto& state) { return std::string_view(state.caseName); }, value);
    }

    // Two states are equal when they hold the same case with equal payloads: running the same
    // stage at 0.4 and at 0.5 gives different states.
    friend bool operator==(const TarvikBuildState&, const TarvikBuildState&) = default;
};

// One build of a saved version of a project.
struct TarvikBuild {
    tarvik::Uuid id{};
    tarvik::Uuid projectID{};
    tarvik::Uuid versionID{};
    TarvikBuildTarget target = TarvikBuildTarget::simulator;
    TarvikBuildState state{};
    std::optional<std::string> artifactURL{}; // absolute address texts
    std::optional<std::string> logsURL{};
    std::optional<std::int64_t> durationMS{};

    friend bool operator==(const TarvikBuild&, const TarvikBuild&) = default;
};

// Writing a running state whose progress JSON cannot hold (not a finite number).
class TarvikBuildStateEncodingError : public std::exception {
public:
    const char* what() const noexcept override { return "A running build's progress is not a finite number."; }
};

TARVIK_ENUM_NAMES(TarvikBuildTarget, TARVIK_ENUMERATE_BUILD_TARGET)
TARVIK_ENUM_NAMES(TarvikBuildDiagnostic::Severity, TARVIK_ENUMERATE_BUILD_DIAGNOSTIC_SEVERITY)

template <>
struct std::hash<TarvikBuildDiagnostic> {
    std::size_t operator()(const TarvikBuildDiagnostic& diagnostic) const noexcept;
};

// Must agree with the state's equality, including a progress of -0.0, which equals +0.0.
template <>
struct std::hash<TarvikBuildState> {
    std::size_t operator()(const TarvikBuildState& state) const noexcept;
};

template <>
struct std::hash<TarvikBuild> {
    std::size_t operator()(const TarvikBuild& build) const noexcept;
};

template <>
struct tarvik::json::Coding<TarvikBuildDiagnostic> {
    static Value encode(const TarvikBuildDiagnostic& diagnostic);
    static TarvikBuildDiagnostic decode(const Value& value, const Path& path);
};

// {"queued":{}}, {"running":{"stage":…,"progress":…}}, {"succeeded":{}}, {"failed":{"diagnostics":[…]}}.
// Writing throws TarvikBuildStateEncodingError for a progress that is not finite.
template <>
struct tarvik::json::Coding<TarvikBuildState> {
    static Value encode(const TarvikBuildState& state);
    static TarvikBuildState decode(const Value& value, const Path& path);
};

// Running and failed have codings of their own here because they carry fields; queued and
// succeeded are written as empty objects.
template <>
struct tarvik::json::Coding<TarvikBuildState::Running> {
    static Value encode(const TarvikBuildState::Running& running);
    static TarvikBuildState::Running decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikBuildState::Failed> {
    static Value encode(const TarvikBuildState::Failed& failed);
    static TarvikBuildState::Failed decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikBuild> {
    static Value encode(const TarvikBuild& build);
    static TarvikBuild decode(const Value& value, const Path& path);
};
