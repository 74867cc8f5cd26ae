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

namespace TarvikKit {

#define TARVIK_ENUMERATE_BUILD_TARGET(X) X(simulator) X(adhoc) X(appStore) X(androidAAB) X(staticWeb)
// What kind of product a build makes.
enum class BuildTarget { TARVIK_ENUMERATE_BUILD_TARGET(TARVIK_ENUM_CASE) };

// One message of the tool chain.
struct Diagnostic {
#define TARVIK_ENUMERATE_DIAGNOSTIC_SEVERITY(X) X(error) X(warning) X(note)
    enum class Severity { TARVIK_ENUMERATE_DIAGNOSTIC_SEVERITY(TARVIK_ENUM_CASE) };

    Severity severity = Severity::error;
    std::string message{};
    std::optional<std::string> file{};
    std::optional<std::int64_t> line{};

    friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// Where a build stands. Only `succeeded` and `failed` are final; the record allows any state to
// follow any other.
struct BuildState {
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
        std::vector<Diagnostic> diagnostics{};
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using Case = std::variant<Queued, Running, Succeeded, Failed>;

    Case value = Queued{};

    static BuildState queued() { return {Queued{}}; }
    static BuildState running(std::string stage, double progress) { return {Running{std::move(stage), progress}}; }
    static BuildState succeeded() { return {Succeeded{}}; }
    static BuildState failed(std::vector<Diagnostic> diagnostics) { return {Failed{std::move(diagnostics)}}; }

    bool isTerminal() const
    {
        return std::holds_alternative<Succeeded>(value) || std::holds_alternative<Failed>(value);
    }
    // The payload of the given case, or nullptr when the state is another one.
    template <class C>
    const C* as() const
    {
        return std::get_if<C>(&value);
    }
    std::string_view caseName() const
    {
        return std::visit([](const auto& state) { return std::string_view(state.caseName); }, value);
    }

    friend bool operator==(const BuildState&, const BuildState&) = default;
};

// One build of a saved version of a project.
struct Build {
    tarvik::Uuid id{};
    tarvik::Uuid projectID{};
    tarvik::Uuid versionID{};
    BuildTarget target = BuildTarget::simulator;
    BuildState state{};
    std::optional<std::string> artifactURL{}; // absolute address texts
    std::optional<std::string> logsURL{};
    std::optional<std::int64_t> durationMS{};

    friend bool operator==(const Build&, const Build&) = default;
};

// Writing a running state whose progress JSON cannot hold (not a finite number).
class BuildStateEncodingError : public std::exception {
public:
    const char* what() const noexcept override { return "A running build's progress is not a finite number."; }
};

} // namespace TarvikKit

TARVIK_ENUM_NAMES(TarvikKit::BuildTarget, TARVIK_ENUMERATE_BUILD_TARGET)
TARVIK_ENUM_NAMES(TarvikKit::Diagnostic::Severity, TARVIK_ENUMERATE_DIAGNOSTIC_SEVERITY)

template <>
struct std::hash<TarvikKit::Diagnostic> {
    std::size_t operator()(const TarvikKit::Diagnostic& diagnostic) const noexcept;
};

template <>
struct std::hash<TarvikKit::BuildState> {
    std::size_t operator()(const TarvikKit::BuildState& state) const noexcept;
};

template <>
struct std::hash<TarvikKit::Build> {
    std::size_t operator()(const TarvikKit::Build& build) const noexcept;
};

template <>
struct tarvik::json::Coding<TarvikKit::Diagnostic> {
    static Value encode(const TarvikKit::Diagnostic& diagnostic);
    static TarvikKit::Diagnostic decode(const Value& value, const Path& path);
};

// {"queued":{}}, {"running":{"stage":…,"progress":…}}, {"succeeded":{}}, {"failed":{"diagnostics":[…]}}.
// Writing throws BuildStateEncodingError for a progress that is not finite.
template <>
struct tarvik::json::Coding<TarvikKit::BuildState> {
    static Value encode(const TarvikKit::BuildState& state);
    static TarvikKit::BuildState decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikKit::BuildState::Running> {
    static Value encode(const TarvikKit::BuildState::Running& running);
    static TarvikKit::BuildState::Running decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikKit::BuildState::Failed> {
    static Value encode(const TarvikKit::BuildState::Failed& failed);
    static TarvikKit::BuildState::Failed decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikKit::Build> {
    static Value encode(const TarvikKit::Build& build);
    static TarvikKit::Build decode(const Value& value, const Path& path);
};
