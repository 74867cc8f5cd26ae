#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TarvikAppDocument;

// A named part of an app document: a screen, a collection, a state key, or the checks.
class TarvikDocumentRef {
public:
    enum class Case { screen, collection, state, check };

    static TarvikDocumentRef screen(std::string name) { return {Case::screen, std::move(name)}; }
    static TarvikDocumentRef collection(std::string name) { return {Case::collection, std::move(name)}; }
    static TarvikDocumentRef state(std::string name) { return {Case::state, std::move(name)}; }
    static TarvikDocumentRef check() { return {Case::check, {}}; }

    // The part a reference written in narration names, looked up in the document when there is one.
    static std::optional<TarvikDocumentRef> fromOutline(std::string_view text, const TarvikAppDocument* document);

    Case kind() const { return m_case; }
    // The part's name; empty for the checks.
    const std::string& name() const { return m_name; }

    std::string id() const;
    std::string displayName() const;
    std::string fileLabel() const;
    std::string pathLabel() const;
    std::string_view systemImage() const;

    friend bool operator==(const TarvikDocumentRef&, const TarvikDocumentRef&) = default;

private:
    TarvikDocumentRef(Case kind, std::string name) : m_case(kind), m_name(std::move(name)) {}

    Case m_case;
    std::string m_name;
};

#define TARVIK_ENUMERATE_ACTIVITY_VERB(X) X(read) X(create) X(edit) X(check) X(explore) X(thought)

// What one step of a build turn's feed did.
enum class TarvikAgentActivityVerb { TARVIK_ENUMERATE_ACTIVITY_VERB(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikAgentActivityVerb, TARVIK_ENUMERATE_ACTIVITY_VERB)

// The verb's label in the feed; a created part is labelled as an edited one.
std::string feedLabel(TarvikAgentActivityVerb verb);

enum class TarvikDiffKind { added, removed, context };

// One numbered line of a diff, without its line break.
struct TarvikDiffLine {
    tarvik::Uuid id = tarvik::Uuid::random();
    std::int64_t number = 0;
    TarvikDiffKind kind = TarvikDiffKind::added;
    std::string text{};
    friend bool operator==(const TarvikDiffLine&, const TarvikDiffLine&) = default;
};

// One step of the feed of a build turn.
struct TarvikAgentActivityStep {
    tarvik::Uuid id = tarvik::Uuid::random();
    TarvikAgentActivityVerb verb = TarvikAgentActivityVerb::thought;
    std::optional<TarvikDocumentRef> target{};
    std::string detail{};
    std::int64_t added = 0;
    std::int64_t removed = 0;
    std::vector<TarvikDiffLine> lines{};
    std::optional<std::string> thoughtLabel{};

    bool hasDiffStats() const { return added > 0 || removed > 0; }
    friend bool operator==(const TarvikAgentActivityStep&, const TarvikAgentActivityStep&) = default;
};

// The feed of one build turn: what the builder read, changed and checked, and its summary line.
struct TarvikAgentActivity {
    std::string summary{};
    std::optional<std::int64_t> seconds{};
    std::vector<TarvikAgentActivityStep> steps{};
    std::int64_t added = 0;
    std::int64_t removed = 0;
    std::string prose{};

    bool hasDiffStats() const { return added > 0 || removed > 0; }
    // Steps with a target that created or edited it.
    std::size_t fileEditCount() const;
    friend bool operator==(const TarvikAgentActivity&, const TarvikAgentActivity&) = default;
};

// Hashing agrees with equality: a reference by its case and name, the records over all their fields,
// identities included.
template <>
struct std::hash<TarvikDocumentRef> {
    std::size_t operator()(const TarvikDocumentRef& ref) const noexcept;
};

template <>
struct std::hash<TarvikDiffLine> {
    std::size_t operator()(const TarvikDiffLine& line) const noexcept;
};

template <>
struct std::hash<TarvikAgentActivityStep> {
    std::size_t operator()(const TarvikAgentActivityStep& step) const noexcept;
};

template <>
struct std::hash<TarvikAgentActivity> {
    std::size_t operator()(const TarvikAgentActivity& activity) const noexcept;
};
